#!/usr/bin/env bash
# compare.sh [KIVTOOL]: the reports of sample books of 10^4, 10^5 and 10^6 slips, by kivtool on the
# resource and the text form, and the trial balance by two plain-text accounting programs (ledger
# and hledger) on the exported journal. The programs take turns round by round, so that a machine
# shared with other work weighs on all of them alike. Prints one table of wall time (median and
# least of RUNS rounds) and peak memory (largest resident set), then how the figures stand against
# the targets.
#
# Besides the reports as they run (which read a book lightly where they can), two rows show
# kivtool's balance reading the whole object tree (KIVTOOL_READ=tree), and the balance with the C
# library's heap on huge pages (GLIBC_TUNABLES=glibc.malloc.hugetlb=1), so that both choices are
# measured beside the default in the same rounds.
#
# Environment: RUNS (default 3), SIZES (default "10000 100000 1000000"), WORK (scratch folder,
# default a new one under /tmp, removed at the end unless KEEP=1), LIMIT (seconds one run may
# take, default 900; a run that takes longer or fails shows as "-" and the script goes on),
# TOOLS (the rows to measure, default all: res txt journal deprec check tree huge ledger hledger),
# BEFORE (another kivtool, say an earlier build, measured on both forms beside KIVTOOL).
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

# measure CMD...: runs CMD once with stdout discarded; prints "seconds kilobytes": the wall time
# and the peak resident set, as wait4 reports it for the child. A run that fails or takes more
# than LIMIT seconds prints "- -".
measure() {
  python3 - "$limit" "$@" <<'PY'
import os, signal, subprocess, sys, tempfile, threading, time
limit, cmd = float(sys.argv[1]), sys.argv[2:]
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
else:
    print("%.3f %d" % (wall, usage.ru_maxrss))
PY
}

# summary T...: "median least" of the times given, "- -" when any is missing.
summary() {
  python3 - "$@" <<'PY'
import statistics, sys
v = sys.argv[1:]
print("- -" if not v or "-" in v else "%.3f %.3f" % (statistics.median(map(float, v)), min(map(float, v))))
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

tools=${TOOLS:-"res txt journal deprec check tree huge ledger hledger"}
before=${BEFORE:-}
[ -n "$before" ] && tools="$tools res0 txt0"
declare -A T L M
for n in $sizes; do
  book="$work/book-$n.kiv" text="$work/book-$n.txt" journal="$work/book-$n.journal"
  timed "N=$n: sample" "$kivtool" sample "$book" --slips "$n" --seed 1
  timed "N=$n: convert" "$kivtool" convert "$book" "$text"
  timed "N=$n: export-ledger" sh -c '"$1" export-ledger "$2" >"$3"' sh "$kivtool" "$book" "$journal"
  declare -A times=()
  for tool in $tools; do M[$tool,$n]=0; done
  for round in $(seq "$runs"); do
    for tool in $tools; do
      case $tool in
        res) cmd=("$kivtool" balance "$book") ;;
        txt) cmd=("$kivtool" balance "$text") ;;
        journal) cmd=("$kivtool" journal "$book") ;;
        deprec) cmd=("$kivtool" depreciation "$book") ;;
        check) cmd=("$kivtool" check "$book") ;;
        tree) cmd=(env KIVTOOL_READ=tree "$kivtool" balance "$book") ;;
        huge) cmd=(env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$kivtool" balance "$book") ;;
        res0) cmd=("$before" balance "$book") ;;
        txt0) cmd=("$before" balance "$text") ;;
        ledger) cmd=(ledger --args-only -f "$journal" balance) ;;  # no init file of the user's
        hledger) cmd=(hledger -f "$journal" balance) ;;
      esac
      [ "${M[$tool,$n]}" = "-" ] && continue  # failed once: not run again
      read -r t m < <(measure "${cmd[@]}")
      echo "compare.sh: N=$n round $round: $tool $t s" >&2
      times[$tool]="${times[$tool]:-} $t"
      if [ "$m" = "-" ]; then M[$tool,$n]="-"; else [ "$m" -gt "${M[$tool,$n]}" ] && M[$tool,$n]=$m; fi
    done
  done
  for tool in $tools; do
    read -r med least < <(summary ${times[$tool]})
    T[$tool,$n]=$med
    L[$tool,$n]=$least
  done
  M[size,$n]="$(stat -c %s "$book") $(stat -c %s "$text") $(stat -c %s "$journal")"
done

name() {
  case $1 in
    res) echo "kivtool balance, resource form" ;;
    txt) echo "kivtool balance, text form" ;;
    journal) echo "kivtool journal, resource form" ;;
    deprec) echo "kivtool depreciation, resource" ;;
    check) echo "kivtool check, resource form" ;;
    tree) echo "balance, whole tree, resource" ;;
    huge) echo "balance, huge pages, resource" ;;
    res0) echo "BEFORE balance, resource form" ;;
    txt0) echo "BEFORE balance, text form" ;;
    ledger) echo "ledger balance, export" ;;
    hledger) echo "hledger balance, export" ;;
  esac
}

# ratio A B: A / B with one decimal, "-" when either is missing.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b <= 0) print "-"; else printf "%.1f", a / b }'; }

echo
echo "Trial balance of a sample book (wall time: median and least of $runs interleaved rounds;"
echo "largest peak resident set; the ratios are of the medians)"
printf '%-9s %-32s %9s %9s %10s %11s %10s\n' "slips" "program" "median s" "least s" "peak MB" "peak B/slip" \
  "ledger/x"
for n in $sizes; do
  for tool in $tools; do
    t=${T[$tool,$n]} m=${M[$tool,$n]}
    mb=$(awk -v k="$m" 'BEGIN { if (k == "-") print "-"; else printf "%.1f", k / 1024 }')
    per=$(awk -v k="$m" -v n="$n" 'BEGIN { if (k == "-") print "-"; else printf "%d", k * 1024 / n }')
    printf '%-9s %-32s %9s %9s %10s %11s %10s\n' "$n" "$(name $tool)" "$t" "${L[$tool,$n]}" "$mb" "$per" \
      "$(ratio "${T[ledger,$n]}" "$t")"
  done
done
echo
printf '%-9s %14s %14s %14s\n' "slips" "resource MB" "text MB" "journal MB"
for n in $sizes; do
  read -r a b c <<<"${M[size,$n]}"
  printf '%-9s %14.1f %14.1f %14.1f\n' "$n" "$(awk -v x="$a" 'BEGIN { print x / 1048576 }')" \
    "$(awk -v x="$b" 'BEGIN { print x / 1048576 }')" "$(awk -v x="$c" 'BEGIN { print x / 1048576 }')"
done

# The targets, at the largest N: each report on the resource form 12x faster than ledger's balance
# within 1 KB a slip, the text form 4x faster. A time that grows with N sits inside the noise of a
# shared machine from one N to the next, so only the ratios to the peer count.
last=${sizes##* }
verdict() { awk -v v="$1" -v lim="$2" -v dir="$3" 'BEGIN { if (v == "-") print "n/a"; else if ((dir == "min" && v >= lim) || (dir == "max" && v <= lim)) print "met"; else print "NOT met" }'; }
has() { case " $tools " in *" $1 "*) return 0 ;; esac; return 1; }
echo
echo "Targets at N=$last:"
if has ledger; then
  for tool in res journal deprec check; do
    has $tool || continue
    r=$(ratio "${T[ledger,$last]}" "${T[$tool,$last]}")
    echo "  $(name $tool) vs ledger: ${r}x (>= 12x): $(verdict "$r" 12 min)"
  done
  if has txt; then
    r=$(ratio "${T[ledger,$last]}" "${T[txt,$last]}")
    echo "  $(name txt) vs ledger: ${r}x (>= 4x): $(verdict "$r" 4 min)"
  fi
fi
if has res; then
  per=$(awk -v k="${M[res,$last]}" -v n="$last" 'BEGIN { if (k == "-") print "-"; else printf "%d", k * 1024 / n }')
  echo "  resource form peak memory: $per B/slip (<= 1024): $(verdict "$per" 1024 max)"
fi
if has res && has huge; then
  echo "  huge pages against normal pages: $(ratio "${T[res,$last]}" "${T[huge,$last]}")x (above 1: huge pages would win)"
fi
