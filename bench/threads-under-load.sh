#!/usr/bin/env bash
# Whether paving threads can hurt: times whole undrawn replays with --threads 1 and --threads T,
# interleaved, while every core of the machine is kept busy by other processes (one spinning
# shell per core, at the same priority), and prints the medians and their ratio. The scenario is
# a deep one: a generated 100-step loop (5% outlier bearings), m = 12, q = 3, bisectionLimit 200.
# The spinning processes end with the script (and after 10 minutes in any case). With -l 0 the
# machine is left as it is, and each round also starts THREADS one-thread replays side by side:
# THREADS times one replay's time over their wall time is what independent work gets from that
# many cores, which the THREADS-thread replay's speed-up is set against.
#
#   bench/threads-under-load.sh [-r RUNS] [-t THREADS] [-l LOADERS] [-s "m,q,limit,steps"] CLI...
#     -r RUNS     replays per program and thread count (default 7)
#     -t THREADS  the thread count set against 1 (default 8)
#     -l LOADERS  spinning processes (default: nproc; 0 times a quiet machine)
#     -s SETTING  window, outliers, budget and steps (default "12,3,200,100")
set -euo pipefail

runs=7
threads=8
loaders=$(nproc)
setting="12,3,200,100"
while getopts "r:t:l:s:" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    t) threads=$OPTARG ;;
    l) loaders=$OPTARG ;;
    s) setting=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-r RUNS] [-t THREADS] [-l LOADERS] [-s SETTING] CLI..." >&2; exit 2; }
IFS=, read -r m q limit steps <<<"$setting"

work=$(mktemp -d "${TMPDIR:-/tmp}/ordavex-load-XXXXXX")
spinners=()
cleanup() {
  for pid in "${spinners[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$1" generate --shape loop --steps "$steps" --seed 1 --outlier-rate 0.05 --output "$work/data1.txt" >/dev/null
printf '%s\n' "$m" "$q" 0 "$limit" 0 20 -9 19 -4.7 -1.6 0.5 2.5 >"$work/observer.txt"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores, $loaders spinning processes"
mkdir -p "$work/out"
for ((i = 0; i < loaders; i++)); do
  timeout 600 bash -c 'while :; do :; done' &
  spinners+=($!)
done
sleep 1

declare -A times=()
for ((r = 0; r < runs; r++)); do
  for cli in "$@"; do
    for t in 1 "$threads"; do
      start=$EPOCHREALTIME
      "$cli" run 1 --dir "$work" --no-draw --threads "$t" >/dev/null
      end=$EPOCHREALTIME
      times["$cli|$t"]+="$(( (${end/./} - ${start/./}) / 1000 )) "
    done
    if [ "$loaders" -eq 0 ]; then
      start=$EPOCHREALTIME
      pids=()
      for ((i = 0; i < threads; i++)); do
        "$cli" run 1 --dir "$work" --out "$work/apart$i" --no-draw --threads 1 >/dev/null &
        pids+=($!)
      done
      for pid in "${pids[@]}"; do
        wait "$pid"
      done
      end=$EPOCHREALTIME
      times["$cli|apart"]+="$(( (${end/./} - ${start/./}) / 1000 )) "
    fi
  done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
echo "m=$m q=$q bisectionLimit=$limit steps=$steps, $runs runs each, medians:"
for cli in "$@"; do
  one=$(median <<<"${times["$cli|1"]}")
  many=$(median <<<"${times["$cli|$threads"]}")
  awk -v c="$cli" -v t="$threads" -v a="$one" -v b="$many" \
    'BEGIN {printf "%s: 1 thread %d ms, %d threads %d ms: %.2f x the time of 1 thread\n", c, a, t, b, b / a}'
  echo "  1 thread:${times["$cli|1"]% }; $threads threads:${times["$cli|$threads"]% }"
  if [ "$loaders" -eq 0 ]; then
    apart=$(median <<<"${times["$cli|apart"]}")
    awk -v t="$threads" -v a="$one" -v b="$many" -v c="$apart" 'BEGIN {
      printf "  %d one-thread replays side by side: %d ms, %.2f x the work of one; %d threads: %.2f x, %.0f%% of it\n",
        t, c, t * a / c, t, a / b, 100 * (a / b) / (t * a / c) }'
    echo "  side by side:${times["$cli|apart"]% }"
  fi
done
