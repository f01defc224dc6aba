#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer configurations, runs every test of
# both through CTest, then runs each fuzz target for a short bounded time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh test
bash scripts/build.sh build
(cd build && ctest --output-on-failure --parallel "$(nproc)")
bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DKIV_SANITIZE=ON -DKIV_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure --parallel "$(nproc)")
bash scripts/fuzz.sh "${KIV_FUZZ_SECONDS:-20}"
echo "All tests passed."
