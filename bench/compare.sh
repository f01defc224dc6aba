#!/usr/bin/env bash
# compare.sh [KIVTOOL]: the trial balance of sample books of 10^4, 10^5 and 10^6 slips, by kivtool
# on the resource and the text form and by two plain-text accounting programs (ledger and hledger)
# on the exported journal. Prints one table of wall time (best of RUNS) and peak memory (largest
# resident set), then how the figures stand against the targets.
#
# Environment: RUNS (default 3), SIZES (default "10000 100000 1000000"), WORK (scratch folder,
# default a new one under /tmp, removed at the end unless KEEP=1), LIMIT (seconds one run may
# take, default 900; a run that takes longer or fails shows as "-" and the script goes on).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
kivtool=${1:-${KIVTOOL:-$root/build/bin/kivtool}}
runs=${RUNS:-3}
limit=${LIMIT:-900}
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

# measure CMD...: runs CMD RUNS times with stdout discarded; prints "seconds kilobytes": the best
# wall time and the largest peak resident set, as wait4 reports it for the child. A run that
# fails or takes more than LIMIT seconds prints "- -" and ends the series.
measure() {
  python3 - "$runs" "$limit" "$@" <<'PY'
import os, signal, subprocess, sys, tempfile, threading, time
runs, limit, cmd = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3:]
best, peak = None, 0
for _ in range(runs):
    err = tempfile.TemporaryFile()
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=err, start_new_session=True)
    timer = threading.Timer(limit, lambda: os.killpg(proc.pid, signal.SIGKILL))
    timer.start()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    timer.cancel()
    if os.waitstatus_to_exitcode(status) != 0:
        err.seek(0)
        why = "took more than %g s" % limit if wall >= limit else \
            "failed: " + err.read().decode(errors="replace").strip()[-300:]
        print("compare.sh: %s %s" % (" ".join(cmd), why), file=sys.stderr)
        print("- -")
        sys.exit(0)
    best = wall if best is None else min(best, wall)
    peak = max(peak, usage.ru_maxrss)
print("%.3f %d" % (best, peak))
PY
}

# timed LABEL CMD...: runs CMD once and reports its wall time on stderr.
timed() {
  local label=$1 start end
  shift
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  awk -v l="$label" -v a="$start" -v b="$end" 'BEGIN { printf "compare.sh: %s in %.1f s\n", l, b - a }' >&2
}

tools="res txt ledger hledger"
declare -A T M
for n in $sizes; do
  book="$work/book-$n.kiv" text="$work/book-$n.txt" journal="$work/book-$n.journal"
  timed "N=$n: sample" "$kivtool" sample "$book" --slips "$n" --seed 1
  timed "N=$n: convert" "$kivtool" convert "$book" "$text"
  timed "N=$n: export-ledger" sh -c '"$1" export-ledger "$2" >"$3"' sh "$kivtool" "$book" "$journal"
  for tool in $tools; do
    case $tool in
      res) cmd=("$kivtool" balance "$book") ;;
      txt) cmd=("$kivtool" balance "$text") ;;
      ledger) cmd=(ledger --args-only -f "$journal" balance) ;;  # no init file of the user's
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

# ratio A B: A / B with one decimal, "-" when either is missing.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b <= 0) print "-"; else printf "%.1f", a / b }'; }

echo
echo "Trial balance of a sample book (best wall time of $runs runs, largest peak resident set)"
printf '%-9s %-32s %9s %10s %11s %10s %10s\n' "slips" "program" "wall s" "peak MB" "peak B/slip" "ledger/x" "x/prev N"
prev=""
for n in $sizes; do
  for tool in $tools; do
    t=${T[$tool,$n]} m=${M[$tool,$n]}
    step="-"
    [ -n "$prev" ] && step=$(ratio "$t" "${T[$tool,$prev]}")
    mb=$(awk -v k="$m" 'BEGIN { if (k == "-") print "-"; else printf "%.1f", k / 1024 }')
    per=$(awk -v k="$m" -v n="$n" 'BEGIN { if (k == "-") print "-"; else printf "%d", k * 1024 / n }')
    printf '%-9s %-32s %9s %10s %11s %10s %10s\n' "$n" "$(name $tool)" "$t" "$mb" "$per" \
      "$(ratio "${T[ledger,$n]}" "$t")" "$step"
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

# The targets, at the largest N: the resource form 12x faster than ledger within 1 KB a slip, the
# text form 3x faster, and no 10x step in N costing more than 12x the time.
last=${sizes##* }
verdict() { awk -v v="$1" -v lim="$2" -v dir="$3" 'BEGIN { if (v == "-") print "n/a"; else if ((dir == "min" && v >= lim) || (dir == "max" && v <= lim)) print "met"; else print "NOT met" }'; }
echo
echo "Targets at N=$last:"
r=$(ratio "${T[ledger,$last]}" "${T[res,$last]}")
echo "  resource form vs ledger: ${r}x (>= 12x): $(verdict "$r" 12 min)"
per=$(awk -v k="${M[res,$last]}" -v n="$last" 'BEGIN { if (k == "-") print "-"; else printf "%d", k * 1024 / n }')
echo "  resource form peak memory: $per B/slip (<= 1024): $(verdict "$per" 1024 max)"
r=$(ratio "${T[ledger,$last]}" "${T[txt,$last]}")
echo "  text form vs ledger: ${r}x (>= 3x): $(verdict "$r" 3 min)"
prev=""
for n in $sizes; do
  if [ -n "$prev" ]; then
    for tool in res txt; do
      r=$(ratio "${T[$tool,$n]}" "${T[$tool,$prev]}")
      echo "  $(name $tool), $prev -> $n: ${r}x time (<= 12x): $(verdict "$r" 12 max)"
    done
  fi
  prev=$n
done
