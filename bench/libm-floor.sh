#!/usr/bin/env bash
# One thread against the maths library's floor: the generated 300-step loop replayed in the
# benchmark's process (BM_ReplayLoop/m:10/q:2/limit:30/threads:1, so net of the process start),
# and the same replay's sin and asin calls made again in tight loops (BM_LibmFloor), alternately
# on one core; prints the medians and their ratio.
#
#   bench/libm-floor.sh [-r ROUNDS] [-c CPU] [BUILD_DIR]
#     -r ROUNDS  rounds (default 7)
#     -c CPU     the core (default 2)
#     BUILD_DIR  a release build folder (default build/release)
set -euo pipefail
rounds=7
cpu=2
while getopts "r:c:" opt; do
  case $opt in
    r) rounds=$OPTARG ;;
    c) cpu=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=${1:-build/release}
floor=()
replay=()
for ((r = 0; r < rounds; r++)); do
  floor+=("$(taskset -c "$cpu" "$build/bench/ordavex-bench-floor" --benchmark_format=csv 2>/dev/null |
    awk -F, '/BM_LibmFloor/ {print $3}')")
  replay+=("$(taskset -c "$cpu" "$build/bench/ordavex-bench-observer" --benchmark_format=csv \
    --benchmark_filter='ReplayLoop/m:10/q:2/limit:30/threads:1/' 2>/dev/null |
    awk -F, '/BM_ReplayLoop/ {print $3}')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
f=$(median "${floor[@]}")
p=$(median "${replay[@]}")
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), rounds $rounds, cpu $cpu"
echo "floor (the replay's sin and asin calls): ${floor[*]} ms"
echo "replay, 1 thread:                        ${replay[*]} ms"
awk -v f="$f" -v p="$p" 'BEGIN {printf "medians: replay %.1f ms, floor %.1f ms: %.2f x the floor\n", p, f, p / f}'
