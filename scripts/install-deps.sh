#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail
# ledger and hledger read the journal that `kivtool export-ledger` writes, in a test and a benchmark.
# dpkg-dev and file: cpack's Debian packages take their library dependencies from dpkg-shlibdeps.
packages=(cmake g++ ninja-build libgtest-dev libbenchmark-dev clang libclang-rt-14-dev ledger hledger
          dpkg-dev file)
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
