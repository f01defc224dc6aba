#!/usr/bin/env bash
# install-deps.sh [run|test]: installs the Debian packages that a job needs, and nothing when all
# of them are present. Made for Debian 12 (bookworm), whose archive has every package below.
#   run   what the main job (scripts/run.sh) uses: a compiler, CMake, Ninja, and Qt 6 Widgets with
#         the IPA Gothic fonts for the ledger browser
#   test  what the tests, the benchmarks and the fuzzers need besides (the default)
set -euo pipefail
mode=${1:-test}

# Qt 6 Widgets draws the window layer; the IPA Gothic fonts stand in for the stored forms' face.
run_packages=(cmake g++ ninja-build qt6-base-dev fonts-ipafont-gothic)
# GoogleTest and Google Benchmark for the tests and bench/; clang and its runtime for the fuzzers.
# ledger and hledger read the journal that `kivtool export-ledger` writes, in a test and a benchmark.
# dpkg-dev and file: cpack's Debian packages take their library dependencies from dpkg-shlibdeps.
# strace: the install tests see which book the installed browser opens.
# The IPA Mincho fonts for the other Japanese face; Xvfb gives the windows a display where there is
# none (the tests use Qt's offscreen one).
test_packages=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev ledger hledger dpkg-dev file strace
               fonts-ipafont-mincho xvfb)

case "$mode" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: install-deps.sh [run|test]" >&2; exit 2 ;;
esac

# Another release may name or version the packages differently: say so, then try all the same.
if [ -r /etc/os-release ]; then
  . /etc/os-release
  if [ "${ID:-}" != debian ] || [ "${VERSION_ID:-}" != 12 ]; then
    echo "install-deps.sh: made for Debian 12 (bookworm); this is ${PRETTY_NAME:-unknown}" >&2
  fi
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
