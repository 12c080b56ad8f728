#!/usr/bin/env bash
# Campaign throughput with several jobs against one job: the same campaign (48 runs of a 400-step
# loop, 10 % outliers, the shipped settings) is run with --jobs 1 and --jobs N into fresh folders,
# alternately, and the runs per second of each are printed with their ratio (the median of the
# repetitions). The machine's load is printed before and after: on a shared machine the ratio
# only means something when at least N cores are idle. As a yardstick it also times N independent
# 1-job campaigns side by side: the ceiling the machine gives N processes that share nothing.
#
#   bench/campaign-throughput.sh [-j JOBS] [-r REPETITIONS] [-s SEEDS] [CLI]
#     -j JOBS         jobs of the parallel campaign (default 8)
#     -r REPETITIONS  campaigns of each kind (default 3)
#     -s SEEDS        seeds of the campaign (default 1-48)
#     CLI             the ordavex-cli to time (default build/release/bin/ordavex-cli)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=8
repetitions=3
seeds=1-48
while getopts "j:r:s:" opt; do
  case $opt in
    j) jobs=$OPTARG ;;
    r) repetitions=$OPTARG ;;
    s) seeds=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
cli=${1:-build/release/bin/ordavex-cli}
[ -x "$cli" ] || { echo "error: $cli is not built (cmake --build --preset release)" >&2; exit 1; }
cli=$(realpath "$cli")

work=$(mktemp -d "${TMPDIR:-/tmp}/ordavex-campaign-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp data/observer.txt "$work/"
cd "$work"

# Wall seconds of one campaign with $1 jobs.
campaign() {
  local out="c$RANDOM$RANDOM"
  local start end
  start=$(date +%s.%N)
  "$cli" campaign --steps 400 --seeds "$seeds" --out "$out" --jobs "$1" --no-plots >/dev/null 2>&1
  end=$(date +%s.%N)
  rm -rf "$out"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

# Wall seconds of $1 independent 1-job campaigns run side by side: what the machine gives that many
# processes that share nothing, the ceiling of any parallel campaign here.
side_by_side() {
  local start end k
  start=$(date +%s.%N)
  for ((k = 0; k < $1; k++)); do
    "$cli" campaign --steps 400 --seeds "$seeds" --out "s$k" --jobs 1 --no-plots >/dev/null 2>&1 &
  done
  wait
  end=$(date +%s.%N)
  for ((k = 0; k < $1; k++)); do rm -rf "s$k"; done
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

runs=$("$cli" campaign --steps 400 --seeds "$seeds" --out probe --jobs "$jobs" --no-plots 2>/dev/null |
  sed -n 's/^campaign: \([0-9]*\) runs (.*/\1/p')
rm -rf probe
echo "machine: $(nproc) cores; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
one=()
many=()
apart=()
for ((i = 0; i < repetitions; i++)); do
  one+=("$(campaign 1)")
  many+=("$(campaign "$jobs")")
  apart+=("$(side_by_side "$jobs")")
done
t1=$(printf '%s\n' "${one[@]}" | median)
tn=$(printf '%s\n' "${many[@]}" | median)
ta=$(printf '%s\n' "${apart[@]}" | median)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v n="$runs" -v j="$jobs" -v t1="$t1" -v tn="$tn" -v ta="$ta" -v a="${one[*]}" -v b="${many[*]}" \
  -v c="${apart[*]}" 'BEGIN {
  printf "%d runs, 1 job:   %6.2f s  (%.2f runs/s)  [%s]\n", n, t1, n / t1, a
  printf "%d runs, %d jobs: %6.2f s  (%.2f runs/s)  [%s]\n", n, j, tn, n / tn, b
  printf "%d independent 1-job campaigns side by side: %6.2f s  [%s]\n", j, ta, c
  printf "throughput with %d jobs: %.2f x that of 1 job\n", j, t1 / tn
  printf "ceiling of the machine, %d processes sharing nothing: %.2f x\n", j, j * t1 / ta
}'
