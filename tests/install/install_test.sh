#!/usr/bin/env bash
# install_test.sh BUILD SOURCE: installs the build into a fresh prefix, checks the installed
# headers, builds examples/ against the prefix with find_package (never the build tree), and runs
# the installed programs and the examples from there, then once more after moving the prefix.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kiv-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() {
  echo "install_test: $*" >&2
  exit 1
}
step() { echo "-- $*"; }

step "install into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

inc=$prefix/include/kiv
step "public headers under $inc"
for h in platform/classes/Classes.h platform/streams/Streams.h core/DataObj.h binding/Kiv.h \
  accounting/FiscCls.h depreciation/Deprec.h platform/designer/Designer.h; do
  [ -f "$inc/$h" ] || fail "$h is not installed"
done
# Each header compiles alone with nothing but the prefix on the include path: a public header that
# reaches for an internal one, or for Qt, fails here as it would in an application.
check_header() { # HEADER INCLUDE-DIR LOG-DIR
  local log=$3/$(echo "$1" | tr / _).log
  printf '#include "%s"\n' "$1" | ${CXX:-c++} -std=c++20 -fsyntax-only -Wall -Wextra -I"$2" -x c++ - 2>"$log" ||
    { cat "$log"; echo "install_test: $1 does not compile on its own" >&2; return 1; }
}
export -f check_header
(cd "$inc" && find . -name '*.h' -printf '%P\n') | sort |
  xargs -P 4 -I{} bash -c 'check_header "$@"' _ {} "$inc" "$work" ||
  fail "public headers must compile with nothing but the prefix on the include path"

export CMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
configure() { # DIR SOURCE [ARGS...]
  local dir=$1 src=$2
  shift 2
  cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$dir.log" 2>&1 ||
    { cat "$dir.log"; fail "configuring $src against the prefix failed"; }
  local found
  found=$(sed -n 's/^Kiv_DIR:PATH=//p' "$dir/CMakeCache.txt")
  case $found in
    "$prefix"/*) ;;
    *) fail "$src found Kiv in '$found', not in the prefix" ;;
  esac
  cmake --build "$dir" >>"$dir.log" 2>&1 || { cat "$dir.log"; fail "building $src failed"; }
}

step "examples/ against the prefix"
configure "$work/examples" "$source/examples"
step "a headless application builds where Qt cannot be found"
configure "$work/headless" "$source/examples/balances" -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON

# The programs and the examples load the prefix's libraries, not the build tree's.
for exe in "$prefix/bin/kivtool" "$work/examples/balances/balances"; do
  libs=$(ldd "$exe")
  echo "$libs" | grep -q "libFisc.so.* => $prefix/" || fail "$exe does not load libFisc from the prefix: $libs"
  ! echo "$libs" | grep -q "$build" || fail "$exe loads a library from the build tree: $libs"
done

run_from() { # PREFIX
  local p=$1
  "$p/bin/kivtool" --help >"$work/help.txt" || fail "$p/bin/kivtool --help failed"
  grep -q '^usage: kivtool' "$work/help.txt" || fail "kivtool --help printed no usage"
  "$p/bin/kivtool" sample "$work/book.kiv" --slips 40 --seed 5 >/dev/null
  "$p/bin/kivtool" check "$work/book.kiv" >/dev/null || fail "the sample book made from $p does not check"
}

step "installed programs run from the prefix"
run_from "$prefix"
"$work/examples/balances/balances" "$work/book.kiv" >"$work/balances.txt" || fail "balances failed"
"$work/headless/balances" "$work/book.kiv" | cmp -s - "$work/balances.txt" ||
  fail "the two builds of balances print different lists"
# The asset group, then its accounts, each with the number of its journal lines.
head -1 "$work/balances.txt" | grep -q $'^資産\t' || fail "balances did not start with the asset group: $(head -3 "$work/balances.txt")"
grep -q $'^  現金\t[0-9,-]*\t[1-9][0-9]*$' "$work/balances.txt" ||
  fail "balances shows no cash account with journal lines: $(cat "$work/balances.txt")"

# The window example, where the bound controls are installed, run offscreen and held to the headless
# example: the tree shows the asset group and its accounts; every account picked in the tree puts
# its name and balance in the edit and the label and its journal lines in the grid, which paints
# its titles; the first account's lines show all four columns; a name typed into the edit reaches
# the account and the tree's node.
if [ -x "$work/examples/accounts/accounts" ]; then
  step "the window example runs offscreen"
  QT_QPA_PLATFORM=offscreen "$work/examples/accounts/accounts" "$work/book.kiv" --print >"$work/accounts.txt" \
    2>"$work/accounts.log" || { cat "$work/accounts.log"; fail "accounts failed"; }
  shows() { sed -n "s/^$1\t//p" "$work/accounts.txt"; }
  expect() { # WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "accounts: $1 was '$3', expected '$2'"
  }
  expect "the tree's top levels" "$(sed -n '1s/\t.*//p;2,${s/\t.*//;p}' "$work/balances.txt")" \
    "$(shows tree | grep -v '^    ')"
  expect "what followed each account picked" "$(sed -n '2,${s/^  //;p}' "$work/balances.txt")" "$(shows picked)"
  expect "the grid's painted titles" $'日付\t摘要\t番号\t金額' "$(shows titles)"
  lines=$(sed -n '2s/.*\t//p' "$work/balances.txt")
  expect "the first account's row count" "$lines" "$(shows row | wc -l)"
  bad=$(shows row | grep -Ev $'^[0-9]{4}/[0-9]{2}/[0-9]{2}\t[^\t]+\t[0-9]+\t[0-9,-]+$' || true)
  [ -z "$bad" ] || fail "accounts: grid rows not date, summary, number, amount: $bad"
  expect "the name typed" $'小口現金\t小口現金\t小口現金' "$(shows typed)"
fi

# The slip example, offscreen: the navigator moves over the book's slips and inserts one, whose
# date, summary and three lines are entered through the date edit, the edit, the editing grid and
# the look-up; the slip balances, and the saved book holds it and still checks.
if [ -x "$work/examples/slips/slips" ]; then
  step "the slip example enters a compound slip offscreen"
  expect() { # WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "slips: $1 was '$3', expected '$2'"
  }
  QT_QPA_PLATFORM=offscreen "$work/examples/slips/slips" "$work/book.kiv" --print -o "$work/slips.kiv" \
    >"$work/slips.txt" 2>"$work/slips.log" || { cat "$work/slips.log"; fail "slips failed"; }
  said() { sed -n "s/^$1\t//p" "$work/slips.txt"; }
  count=$(said slips | head -1)
  [ "$(said slips | tail -1)" = "$((count + 1))" ] || fail "slips: no slip was inserted: $(cat "$work/slips.txt")"
  [ "$(said last | cut -f1)" = "$count" ] || fail "slips: the navigator's last is not slip $count: $(said last)"
  expect "the slip entered" "$((count + 1))"$'\t2024/04/30\t文具仕入' "$(said entered)"
  expect "its lines" $'仕入高\tdcDebtor\t3,000\n仮払消費税\tdcDebtor\t300\n現金\tdcCreditor\t3,300' \
    "$(sed -n '/^entered/,/^sum/{/^line/s/^line\t//p}' "$work/slips.txt")"
  expect "its sum" 0 "$(said sum)"
  "$prefix/bin/kivtool" check "$work/slips.kiv" >/dev/null || fail "the book saved by slips does not check"
  "$prefix/bin/kivtool" journal "$work/slips.kiv" | grep -q '文具仕入' || fail "the saved book lacks the slip"
fi

if [ -x "$prefix/bin/kivdesigner" ]; then
  . "$source/tests/install/offscreen.sh"
  step "the installed designer opens the browser's modules with the installed book"
  grep -Fq "DataFile = '$prefix/share/kiv/SampleBook.kiv'" "$prefix/share/kiv/Unit3.txt" ||
    fail "the installed data module does not name the installed book: $(grep DataFile "$prefix/share/kiv/Unit3.txt")"
  mkdir -p "$work/designer"
  (cd / && designer_opens_sample "$prefix/bin/kivdesigner" "$prefix/share/kiv" "$work/designer")
fi

step "the prefix still runs once moved"
mv "$prefix" "$work/moved"
run_from "$work/moved"

# The window programs, from the moved prefix: the designer opens its plug-in from the prefix's
# plug-in folder, the browser its book from the prefix's share/kiv.
. "$source/tests/install/offscreen.sh"
moved=$work/moved
if [ -x "$moved/bin/kivdesigner" ]; then
  step "the installed designer starts offscreen with its plug-in"
  plugin=$(find "$moved/lib" -path '*/kiv/plugins/libKivDesign.so')
  [ -n "$plugin" ] || fail "the plug-in KivDesign is not installed under $moved/lib/*/kiv/plugins"
  runs_offscreen "$work/designer.log" "$moved/bin/kivdesigner"
  plugin_loaded "$work/designer.log" "$plugin"
fi
if [ -x "$moved/bin/LedgerBrowser" ]; then
  step "the installed browser starts offscreen with its book"
  (cd / && runs_offscreen "$work/browser.log" "$moved/bin/LedgerBrowser")
  file_opened "$work/browser.log" "$moved/share/kiv/SampleBook.kiv"
fi

if [ -x "$moved/bin/kivbooks" ]; then
  step "the installed kivbooks starts offscreen on a book kivtool made"
  "$moved/bin/kivtool" new "$work/books.kiv" --year 2026 --owner test >/dev/null
  (cd / && export XDG_CONFIG_HOME="$work/config" && runs_offscreen "$work/kivbooks.log" "$moved/bin/kivbooks" "$work/books.kiv")
  file_opened "$work/kivbooks.log" "$work/books.kiv"
  [ -f "$moved/share/applications/kivbooks.desktop" ] || fail "kivbooks' desktop entry is not installed"
fi

echo "install_test: passed"
