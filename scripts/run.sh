#!/usr/bin/env bash
# The main job: installs what it needs (a compiler, CMake, Ninja, Qt 6 and the IPA fonts), builds
# kivtool and the ledger browser, makes a sample book of one year and reports on it (the
# consistency check, the trial balance and the depreciation of the fixed assets; the book is
# written to out/sample.kiv), then opens the ledger browser on its own sample book: a window where
# there is a display, pictures of it in out/ where there is none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh run

# A build folder of its own, without the tests and benchmarks (build/ is the tests' build).
build=build-run
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DKIV_TESTS=OFF -DKIV_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target kivtool LedgerBrowser LedgerBrowserPictures --parallel "$(nproc)"
tool=$build/bin/kivtool

mkdir -p out
book=out/sample.kiv
"$tool" sample "$book" --slips 200 --seed 1

# The reports, each under a title that names the book, its year and the currency.
title() { printf '\n== %s\n' "$1"; }
name=$("$tool" get "$book" Owner DataName)
year=$("$tool" get "$book" Owner Year)
echo "Sample book $book: $name, year $year, amounts in yen"

title "Consistency check ($year)"
# check prints one line per finding and exits with 1 when there are any.
if "$tool" check "$book"; then echo "no findings"; fi

title "Trial balance $year (yen)"
"$tool" balance "$book"

title "Depreciation $year (yen)"
"$tool" depreciation "$book"

echo
echo "More: $tool journal $book | less, $tool tree $book | head, $tool --help"

title "Ledger browser"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Opening the ledger browser on sample/SampleBook.kiv; close its window to end."
  "$build/bin/LedgerBrowser"
else
  echo "No display: the browser's windows are drawn offscreen and written to out/ instead."
  # The toolkit wants a private runtime folder, and warns when the session has none.
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=/tmp/runtime-$(id -u)
    mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
  fi
  "$build/bin/LedgerBrowserPictures" out
fi
