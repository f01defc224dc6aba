#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer targets with clang under ASan+UBSan and runs each one
# for SECONDS (default 20), starting from the seed files in fuzz/seeds/<target>/.
set -euo pipefail
seconds=${1:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
CXX=clang++ bash scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_FUZZ=ON \
  -DKIV_TESTS=OFF -DKIV_BENCH=OFF
for src in fuzz/*.cpp; do
  [ -e "$src" ] || continue
  name=$(basename "$src" .cpp)
  corpus="build-fuzz/corpus-$name"
  mkdir -p "$corpus"
  echo "fuzzing $name for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 "build-fuzz/bin/$name" -max_total_time="$seconds" -max_len=65536 \
    -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "$corpus" "fuzz/seeds/$name" 2>build-fuzz/$name.log \
    || { tail -n 60 "build-fuzz/$name.log"; exit 1; }
done
