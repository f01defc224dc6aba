#!/usr/bin/env bash
# compare.sh [KIVTOOL]: the trial balance of sample books of 10^4, 10^5 and 10^6 slips, by kivtool
# on the resource and the text form and by two plain-text accounting programs on the exported
# journal. Prints one table of wall time (best of RUNS) and peak memory (largest resident set).
#
# Environment: RUNS (default 3), SIZES (default "10000 100000 1000000"), WORK (scratch folder,
# default a new one under /tmp, removed at the end unless KEEP=1).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
kivtool=${1:-${KIVTOOL:-$root/build/bin/kivtool}}
runs=${RUNS:-3}
sizes=${SIZES:-"10000 100000 1000000"}
[ -x "$kivtool" ] || { echo "compare.sh: no kivtool at $kivtool (build first, or pass its path)" >&2; exit 2; }

# The two comparison programs come from the Debian packages of the same names.
missing=()
command -v ledger >/dev/null 2>&1 || missing+=(ledger)
command -v hledger >/dev/null 2>&1 || missing+=(hledger)
if [ ${#missing[@]} -gt 0 ]; then
  echo "compare.sh: installing ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
fi

work=${WORK:-$(mktemp -d /tmp/kiv-compare-XXXXXX)}
mkdir -p "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT

# measure CMD...: runs CMD RUNS times with stdout discarded; prints "seconds kilobytes" (the best
# wall time, the largest peak resident set). A failing run stops the script.
measure() {
  python3 - "$runs" "$@" <<'EOF'
import os, subprocess, sys, time
runs, cmd = int(sys.argv[1]), sys.argv[2:]
best, peak = None, 0
for _ in range(runs):
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("compare.sh: %s failed: %s" % (" ".join(cmd), err.strip()))
    best = wall if best is None else min(best, wall)
    peak = max(peak, usage.ru_maxrss)
print("%.3f %d" % (best, peak))
EOF
}

declare -A T M
for n in $sizes; do
  book="$work/book-$n.kiv" text="$work/book-$n.txt" journal="$work/book-$n.journal"
  echo "compare.sh: N=$n: making the book" >&2
  "$kivtool" sample "$book" --slips "$n" --seed 1
  "$kivtool" convert "$book" "$text"
  "$kivtool" export-ledger "$book" >"$journal"
  for tool in res txt ledger hledger; do
    case $tool in
      res) cmd=("$kivtool" balance "$book") ;;
      txt) cmd=("$kivtool" balance "$text") ;;
      ledger) cmd=(ledger -f "$journal" balance) ;;
      hledger) cmd=(hledger -f "$journal" balance) ;;
    esac
    echo "compare.sh: N=$n: $tool" >&2
    read -r t m < <(measure "${cmd[@]}")
    T[$tool,$n]=$t
    M[$tool,$n]=$m
  done
  M[size,$n]="$(stat -c %s "$book") $(stat -c %s "$text") $(stat -c %s "$journal")"
done

name() {
  case $1 in
    res) echo "kivtool balance, resource form" ;;
    txt) echo "kivtool balance, text form" ;;
    ledger) echo "ledger balance, export" ;;
    hledger) echo "hledger balance, export" ;;
  esac
}

echo
echo "Trial balance of a sample book (best wall time of $runs runs, largest peak resident set)"
printf '%-9s %-32s %9s %10s %11s %10s %10s\n' "slips" "program" "wall s" "peak MB" "peak B/slip" "ledger/x" "x/prev N"
prev=""
for n in $sizes; do
  for tool in res txt ledger hledger; do
    t=${T[$tool,$n]} m=${M[$tool,$n]}
    ratio=$(awk -v a="${T[ledger,$n]}" -v b="$t" 'BEGIN { printf "%.1f", b > 0 ? a / b : 0 }')
    step="-"
    [ -n "$prev" ] && step=$(awk -v a="$t" -v b="${T[$tool,$prev]}" 'BEGIN { printf "%.1f", b > 0 ? a / b : 0 }')
    printf '%-9s %-32s %9s %10.1f %11d %10s %10s\n' "$n" "$(name $tool)" "$t" "$(awk -v k="$m" 'BEGIN { print k / 1024 }')" \
      "$(( m * 1024 / n ))" "$ratio" "$step"
  done
  prev=$n
done
echo
printf '%-9s %14s %14s %14s\n' "slips" "resource MB" "text MB" "journal MB"
for n in $sizes; do
  read -r a b c <<<"${M[size,$n]}"
  printf '%-9s %14.1f %14.1f %14.1f\n' "$n" "$(awk -v x="$a" 'BEGIN { print x / 1048576 }')" \
    "$(awk -v x="$b" 'BEGIN { print x / 1048576 }')" "$(awk -v x="$c" 'BEGIN { print x / 1048576 }')"
done
