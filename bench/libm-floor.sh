#!/usr/bin/env bash
# One thread against the maths library's floor, for both models: the generated 300-step loop
# replayed in the benchmark's process (BM_ReplayLoop/m:10/q:2/limit:30/threads:1, so net of the
# process start) and the landmark model's 150 s drive (BM_LandmarkRun/seconds:150/threads:1,
# reference arithmetic), each against the same run's sin, cos, asin and sincos calls made again in
# tight loops (ordavex-bench-floor). The programs alternate on one core; the script prints every
# time, the medians, their ratio and the median of each round's ratio.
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
bench=${1:-build/release}/bench

# One benchmark's real time in milliseconds (Google Benchmark's CSV gives it in its own unit).
run() {
  taskset -c "$cpu" "$bench/$1" --benchmark_format=csv --benchmark_filter="$2" 2>/dev/null |
    awk -F, -v f="$2" 'NR > 1 && $1 ~ /BM_/ {
      scale = $5 == "s" ? 1000 : $5 == "us" ? 0.001 : $5 == "ns" ? 1e-6 : 1
      print $3 * scale; exit }'
}
names=("300-step loop, m 10, q 2, bisectionLimit 30" "landmark drive, 150 s")
floors=("ordavex-bench-floor|BM_LibmFloor/m:10/q:2/limit:30/" "ordavex-bench-floor|BM_LandmarkLibmFloor/seconds:150/")
runs=("ordavex-bench-observer|BM_ReplayLoop/m:10/q:2/limit:30/threads:1/"
  "ordavex-bench-landmarks|BM_LandmarkRun/seconds:150/threads:1/rigorous:0/")
declare -A times=()
for ((r = 0; r < rounds; r++)); do
  for i in "${!names[@]}"; do
    times[floor$i]+="$(run "${floors[$i]%%|*}" "${floors[$i]#*|}") "
    times[run$i]+="$(run "${runs[$i]%%|*}" "${runs[$i]#*|}") "
  done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), rounds $rounds, cpu $cpu"
for i in "${!names[@]}"; do
  f=$(median <<<"${times[floor$i]}")
  p=$(median <<<"${times[run$i]}")
  echo "${names[$i]}: the run ${times[run$i]}ms; the floor ${times[floor$i]}ms"
  # Each round's run against the same round's floor, the less exposed to the load's swings.
  ratio=$(paste <(tr ' ' '\n' <<<"${times[run$i]}") <(tr ' ' '\n' <<<"${times[floor$i]}") |
    awk 'NF == 2 {print $1 / $2}' | median)
  awk -v f="$f" -v p="$p" -v r="$ratio" 'BEGIN {
    printf "  medians: the run %.1f ms, the floor %.1f ms: %.2f x the floor (median of the rounds: %.2f x)\n", p, f, p / f, r }'
done
