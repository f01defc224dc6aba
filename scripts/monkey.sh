#!/usr/bin/env bash
# Seeded monkey runs of the ledger browser and the designer as built: random clicks, drags, keys
# and typed text (Japanese and control characters among it), boxes answered or escaped, and in the
# designer components placed, moved, sized, deleted, undone, values typed into the inspector,
# modules saved, closed and opened again. A run's findings: an exit that is not clean (a crash, a
# hang past the time limit), a report of the sanitizers (a leak of ours among them), and a file the
# designer saved that does not read back as it is (each one saved is opened by the designer again
# and saved unchanged, which must give it back byte for byte). Prints each run's seed, events and
# findings, and how to play a run again; exits 1 when there is a finding.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  cat <<EOF
usage: scripts/monkey.sh [--build DIR] [--events N] [--seed S | --seeds "S1 S2 ..."]
                         [--program browser|designer|both] [--timeout SECONDS] [--jobs J] [--keep DIR]
  --build DIR      the build tree whose programs run (build-asan when it exists, else build)
  --events N       random events of each run (100000)
  --seed S, --seeds the seeds, a run of each program for each (1)
  --program P      browser, designer or both (both)
  --timeout S      the time limit of one run of a program (3600)
  --jobs J         runs at once (1)
  --keep DIR       where the runs' folders go and stay (by default a temporary folder, removed
                   unless a run found something)
EOF
}
build= events=100000 seeds=1 program=both timeout=3600 jobs=1 keep=
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --events) events=$2; shift 2 ;;
    --seed|--seeds) seeds=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
case $program in browser|designer|both) ;; *) usage >&2; exit 2 ;; esac
[[ $events =~ ^[0-9]+$ && $timeout =~ ^[0-9]+$ && $jobs =~ ^[1-9][0-9]*$ ]] || { usage >&2; exit 2; }
for s in $seeds; do [[ $s =~ ^[0-9]+$ ]] || { echo "monkey: seed $s is not a number" >&2; exit 2; }; done
if [ -z "$build" ]; then
  build=$root/build
  [ -x "$root/build-asan/bin/kivdesigner" ] && build=$root/build-asan
fi
build=$(cd "$build" && pwd) || exit 2
browser=$build/bin/LedgerBrowser designer=$build/bin/kivdesigner book=$build/share/kiv/SampleBook.kiv
for f in "$browser" "$designer"; do [ -x "$f" ] || { echo "monkey: $f is not built" >&2; exit 2; }; done
[ -f "$book" ] || { echo "monkey: $book is not built" >&2; exit 2; }

if [ -n "$keep" ]; then
  mkdir -p "$keep" && work=$(cd "$keep" && pwd) || exit 2
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/kiv-monkey.XXXXXX")
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# The font library's leaks are the system's; ours are never suppressed.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# sanitized FILE: the sanitizers' first report in FILE, if any.
sanitized() {
  grep -m1 -E '^==[0-9]+==ERROR: |runtime error: |^SUMMARY: (Address|Leak|Undefined)' "$1"
}

# browser_run SEED: one run; its verdict in $work/browser-SEED.verdict.
browser_run() {
  local seed=$1 dir=$work/browser-$seed
  mkdir -p "$dir"
  local replay="QT_QPA_PLATFORM=offscreen $browser --monkey $seed --events $events"
  (cd "$dir" && XDG_CONFIG_HOME=$dir/config timeout "$timeout" "$browser" --monkey "$seed" --events "$events" \
     --monkey-log "$dir/events.log" >"$dir/stdout" 2>"$dir/stderr")
  local status=$? findings=()
  [ $status -eq 124 ] && findings+=("no end within $timeout s (a hang?)")
  [ $status -ne 0 ] && [ $status -ne 124 ] && findings+=("exit status $status")
  local report
  report=$(sanitized "$dir/stderr") && findings+=("sanitizer: $report")
  local summary
  summary=$(grep -m1 "LedgerBrowser: monkey seed $seed: " "$dir/stderr" | sed 's/^LedgerBrowser: monkey //')
  [ -z "$summary" ] && summary="seed $seed: $(tail -1 "$dir/events.log" 2>/dev/null | cut -d' ' -f1) events logged"
  verdict browser "$seed" "$summary" "$replay" "$dir" "${findings[@]}"
}

# designer_run SEED: one run on copies of the browser's modules, then every file it saved read back.
designer_run() {
  local seed=$1 dir=$work/designer-$seed
  # The modules as the run starts on them are kept in start/, for playing it again.
  mkdir -p "$dir/start"
  sed "s|^    DataFile = .*|    DataFile = '$book'|" "$root/sample/Unit3.txt" >"$dir/start/Unit3.txt"
  cp "$root/sample/Unit1.txt" "$root/sample/Unit2.txt" "$dir/start/"
  rm -rf "$dir/files" && cp -r "$dir/start" "$dir/files"
  local replay="rm -rf $dir/files && cp -r $dir/start $dir/files && cd $dir/files && QT_QPA_PLATFORM=offscreen $designer --monkey $seed --events $events --monkey-dir . Unit3.txt Unit1.txt Unit2.txt"
  # The folder named as "." so that the texts of boxes, and with them the run, do not depend on
  # where it lies.
  (cd "$dir/files" && timeout "$timeout" "$designer" --monkey "$seed" --events "$events" --monkey-dir . \
     --monkey-log "$dir/events.log" Unit3.txt Unit1.txt Unit2.txt >"$dir/stdout" 2>"$dir/stderr")
  local status=$? findings=()
  [ $status -eq 124 ] && findings+=("no end within $timeout s (a hang?)")
  [ $status -ne 0 ] && [ $status -ne 124 ] && findings+=("exit status $status")
  local report
  report=$(sanitized "$dir/stderr") && findings+=("sanitizer: $report")
  # Each version saved, alone in a folder of its own, opened and saved again by the designer.
  local saved=0 equal=0 f check sum
  local -A seen=()
  mkdir -p "$dir/check"
  for f in "$dir/files/saves"/*; do
    [ -f "$f" ] || continue
    saved=$((saved + 1))
    # A text saved again unchanged reads back as it did the first time.
    sum=$(cksum <"$f")
    if [ -n "${seen[$sum]:-}" ] && cmp -s "$f" "${seen[$sum]}"; then
      equal=$((equal + 1))
      continue
    fi
    check=$dir/check/$(basename "$f")
    rm -rf "$check" && mkdir -p "$check" && cp "$f" "$check/"
    local copy=$check/$(basename "$f")
    if ! (cd "$check" && XDG_CONFIG_HOME=$check/config timeout 120 "$designer" --save "$copy" >"$check/out" 2>"$check/err"); then
      findings+=("$(basename "$f") saved by the run does not open and save again: $(grep -v -e plugin -e XDG_RUNTIME "$check/err" | head -2 | tr '\n' ' ')")
    elif ! cmp -s "$f" "$copy"; then
      findings+=("$(basename "$f") saved by the run reads back otherwise: $(diff "$f" "$copy" | head -4 | tr '\n' ' ')")
    else
      equal=$((equal + 1))
      seen[$sum]=$f
      rm -rf "$check"
    fi
    report=$(sanitized "$check/err" 2>/dev/null) && findings+=("sanitizer reading back $(basename "$f"): $report")
  done
  local summary
  summary=$(grep -m1 "kivdesigner: monkey seed $seed: " "$dir/stderr" | sed 's/^kivdesigner: monkey //; s/ saves kept in .*/ saves/')
  [ -z "$summary" ] && summary="seed $seed: $(tail -1 "$dir/events.log" 2>/dev/null | cut -d' ' -f1) events logged"
  verdict designer "$seed" "$summary; $equal of $saved read back equal" "$replay" "$dir" "${findings[@]}"
}

# verdict PROGRAM SEED SUMMARY REPLAY DIR FINDING...: the run's lines, written for the summary.
verdict() {
  local prog=$1 seed=$2 summary=$3 replay=$4 dir=$5
  shift 5
  {
    if [ $# -eq 0 ]; then
      echo "$prog $summary: no findings"
    else
      echo "$prog $summary: $# finding(s)"
      local f
      for f in "$@"; do echo "  FINDING: $f"; done
      echo "  the run's folder: $dir (events.log holds every event; stderr the boxes and reports)"
      echo "  again: $replay"
    fi
  } >"$work/$prog-$seed.verdict"
  [ $# -eq 0 ]
}

echo "monkey: $events events a run, seeds $seeds, programs $program, $(basename "$build"); folder $work"
running=0
for seed in $seeds; do
  for prog in browser designer; do
    [ "$program" = both ] || [ "$program" = "$prog" ] || continue
    "${prog}_run" "$seed" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
      wait -n
      running=$((running - 1))
    fi
  done
done
wait
failed=0
for seed in $seeds; do
  for prog in browser designer; do
    v=$work/$prog-$seed.verdict
    [ -f "$v" ] || continue
    cat "$v"
    grep -q "FINDING" "$v" && failed=1
  done
done
if [ $failed -eq 0 ] && [ -z "$keep" ]; then
  rm -rf "$work"
fi
[ $failed -eq 0 ] && echo "monkey: no findings" || echo "monkey: findings above"
exit $failed
