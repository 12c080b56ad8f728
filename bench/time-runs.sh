#!/usr/bin/env bash
# Times whole headless replays side by side: `ordavex-cli run N --threads T` drawn ("Continuous")
# and with --no-draw, interleaved (the order alternates from round to round), and prints the
# median wall time and the median CPU time (user + system) of each, and their ratios. Runs on one
# CPU when --cpu is given (taskset), so that the other load of a shared machine disturbs both
# alike; on a loaded machine the CPU times are the steadier figure.
#
#   bench/time-runs.sh [--rounds R] [--scenario N] [--threads T] [--cpu C] [--bin DIR]
#
# DIR holds ordavex-cli (default build/release/bin). The shipped data/ is copied to a scratch
# folder; nothing in the source tree is written.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=11
scenario=1
threads=1
cpu=""
bin=build/release/bin
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --scenario) scenario=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    *) echo "usage: bench/time-runs.sh [--rounds R] [--scenario N] [--threads T] [--cpu C] [--bin DIR]" >&2
       exit 2 ;;
  esac
done
cli=$(realpath "$bin/ordavex-cli")
[ -x "$cli" ] || { echo "bench/time-runs.sh: no ordavex-cli in $bin (build the release preset)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp data/*.txt "$work"
pin=()
[ -n "$cpu" ] && pin=(taskset -c "$cpu")

# "wall cpu" of one run in milliseconds; cpu is the run's user + system time (bash's times).
time_run() {
  local start end cpu
  start=$EPOCHREALTIME
  cpu=$( (cd "$work" && "${pin[@]}" "$cli" run "$scenario" --threads "$threads" "$@" >/dev/null 2>&1
          times) | awk 'NR == 2 { n = split($0, f, " "); s = 0
            for (i = 1; i <= n; i++) { split(f[i], p, "m"); s += p[1] * 60 + p[2] }
            printf "%.1f", s * 1000 }')
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" -v c="$cpu" 'BEGIN { printf "%.1f %s\n", (e - s) * 1000, c }'
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

drawn=()
undrawn=()
for ((i = 0; i < rounds; i++)); do
  if ((i % 2 == 0)); then
    drawn+=("$(time_run)")
    undrawn+=("$(time_run --no-draw)")
  else
    undrawn+=("$(time_run --no-draw)")
    drawn+=("$(time_run)")
  fi
done

column() { printf '%s\n' "${@:2}" | cut -d' ' -f"$1"; }
dw=$(column 1 "${drawn[@]}" | median)
uw=$(column 1 "${undrawn[@]}" | median)
dc=$(column 2 "${drawn[@]}" | median)
uc=$(column 2 "${undrawn[@]}" | median)
echo "scenario $scenario, $threads thread(s), $rounds interleaved rounds${cpu:+, CPU $cpu}; load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "drawn (Continuous):  wall $dw ms, cpu $dc ms   [wall: $(column 1 "${drawn[@]}" | tr '\n' ' ')]"
echo "undrawn (--no-draw): wall $uw ms, cpu $uc ms   [wall: $(column 1 "${undrawn[@]}" | tr '\n' ' ')]"
awk -v dw="$dw" -v uw="$uw" -v dc="$dc" -v uc="$uc" \
  'BEGIN { printf "drawn / undrawn: wall %.2f, cpu %.2f\n", dw / uw, dc / uc }'
