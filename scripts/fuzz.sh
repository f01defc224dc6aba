#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer targets with clang under ASan+UBSan and runs each one
# for SECONDS (default 20), starting from the seed files in fuzz/seeds/<target>/. A crash, leak,
# hang or sanitizer report fails the run and keeps the input as DIR/<target>-crash-* (or -leak-,
# -timeout-, -oom-). DIR is $KIV_FUZZ_DIR, by default build-fuzz; the seed of the mutations is
# $KIV_FUZZ_SEED, 1 by default. The build takes the whole tree
# (libraries, programs, fuzz targets), which keeps it building with clang as well as with GCC.
set -euo pipefail
seconds=${1:-20}
# A fixed seed makes CI's short run the same mutations every time, so that it passes or fails on the
# code, not on luck; KIV_FUZZ_SEED=0 lets libFuzzer draw one (long runs, campaigns).
seed=${KIV_FUZZ_SEED:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
dir=${KIV_FUZZ_DIR:-build-fuzz}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_FUZZ=ON \
    -DKIV_TESTS=OFF -DKIV_BENCH=OFF >/dev/null
fi
cmake --build "$dir" --parallel "$(nproc)"
for src in fuzz/*.cpp; do
  [ -e "$src" ] || continue
  name=$(basename "$src" .cpp)
  corpus="$dir/corpus-$name"
  mkdir -p "$corpus"
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  echo "fuzzing $name for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$root/fuzz/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 \
    "$dir/bin/$name" \
    -seed="$seed" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "${dict[@]}" \
    -artifact_prefix="$dir/$name-" "$corpus" "fuzz/seeds/$name" 2>"$dir/$name.log" \
    || { tail -n 60 "$dir/$name.log"; echo "fuzz.sh: $name failed; input kept as $dir/$name-crash-*" >&2; exit 1; }
  # Memory kept between inputs makes libFuzzer stop looking for leaks after each one.
  if grep -q "disabled leak detection" "$dir/$name.log"; then
    echo "fuzz.sh: $name keeps memory between inputs (libFuzzer turned leak detection off)" >&2
    exit 1
  fi
done
