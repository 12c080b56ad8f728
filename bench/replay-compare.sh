#!/usr/bin/env bash
# Times whole headless replays of a generated 300-step loop scenario (5% outlier bearings, so that
# a window of 10 with q = 2 keeps an estimate), side by side, for one or more
# ordavex-cli programs (for example a build of an older commit and the current one). Runs are
# interleaved (A B A B ...) so that the load of a shared machine hits every program alike, and the
# median of each is printed.
#
#   bench/replay-compare.sh [-r RUNS] [-t THREADS] [-c CPUS] [-a ARGS] CLI...
#     CLI         an ordavex-cli program, optionally with arguments of its own for "run", quoted
#                 as one word: 'build/release/bin/ordavex-cli --arithmetic rigorous' 
#     -r RUNS     repetitions of each program and setting (default 7)
#     -t THREADS  paving threads, passed as --threads (default 1)
#     -c CPUS     pin every run to these cores with taskset (default: 2; "" for no pinning)
#     -a ARGS     further arguments for "ordavex-cli run" (for example "--arithmetic rigorous")
#     -s SETTINGS "m,q,bisectionLimit" settings, space separated (default "10,2,30 16,4,40")
set -euo pipefail

runs=7
threads=1
cpus=2
extra=""
settings="10,2,30 16,4,40"
while getopts "r:t:c:a:s:" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    t) threads=$OPTARG ;;
    c) cpus=$OPTARG ;;
    a) extra=$OPTARG ;;
    s) settings=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-r RUNS] [-t THREADS] [-c CPUS] [-a ARGS] CLI..." >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ordavex-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
read -ra first <<<"$1"
"${first[0]}" generate --shape loop --steps 300 --seed 1 --outlier-rate 0.05 --output "$work/data1.txt" >/dev/null

pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

echo "load: $(cut -d' ' -f1-3 /proc/loadavg), runs $runs, threads $threads, cpus ${cpus:-any}"
for s in $settings; do
  IFS=, read -r m q limit <<<"$s"
  dir="$work/m$m-q$q-b$limit"
  mkdir -p "$dir"
  cp "$work/data1.txt" "$dir/"
  # The shipped prior box with the chosen window, outliers and budget.
  printf '%s\n' "$m" "$q" 0 "$limit" 0 20 -9 19 -4.7 -1.6 0.5 2.5 >"$dir/observer.txt"
  declare -A times=()
  for ((r = 0; r < runs; r++)); do
    for cli in "$@"; do
      # The whole process, in milliseconds.
      start=$(date +%s%N)
      # shellcheck disable=SC2086
      read -ra program <<<"$cli"
      "${pin[@]}" "${program[0]}" run 1 --dir "$dir" --no-draw --threads "$threads" $extra \
        "${program[@]:1}" >/dev/null
      t=$((($(date +%s%N) - start) / 1000000))
      times[$cli]="${times[$cli]:-} $t"
    done
  done
  for cli in "$@"; do
    median=$(tr ' ' '\n' <<<"${times[$cli]}" | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    echo "m=$m q=$q bisectionLimit=$limit  $cli  median ${median} ms  (all:${times[$cli]})"
  done
  unset times
done
