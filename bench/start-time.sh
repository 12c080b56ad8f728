#!/usr/bin/env bash
# Times the start of ordavex-cli programs against a minimal C++ program (it prints a line with
# iostream and ends), built here with the same compiler. Each figure is a batch of starts, divided
# by the batch size; the programs alternate from batch to batch so that the load of a shared
# machine hits them alike, and the median over the rounds is printed, with the ratio to the
# minimal program. Timed per program:
#   --version                 the command line parsed, a line printed;
#   run FILE --no-draw        an undrawn replay of a generated 5-step scenario (4 steps estimated,
#                             the file and the settings read, the log written);
#   run FILE                  the same, drawn: the drawing library, Qt and the bitmaps.
#
#   bench/start-time.sh [-r ROUNDS] [-b BATCH] [-c CPU] CLI...
#     -r ROUNDS  rounds (default 21)
#     -b BATCH   starts per program and round (default 20)
#     -c CPU     run everything on this core (default 2; "" for no pinning)
set -euo pipefail

rounds=21
batch=20
cpu=2
while getopts "r:b:c:" opt; do
  case $opt in
    r) rounds=$OPTARG ;;
    b) batch=$OPTARG ;;
    c) cpu=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-r ROUNDS] [-b BATCH] [-c CPU] CLI..." >&2; exit 2; }
if [ -n "$cpu" ] && [ -z "${ORDAVEX_START_TIME_PINNED:-}" ]; then
  ORDAVEX_START_TIME_PINNED=1 exec taskset -c "$cpu" "$0" -r "$rounds" -b "$batch" -c "$cpu" "$@"
fi

here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d "${TMPDIR:-/tmp}/ordavex-start-XXXXXX")
trap 'rm -rf "$work"' EXIT
printf '#include <iostream>\nint main() { std::cout << "minimal 1.0\\n"; }\n' >"$work/minimal.cpp"
"${CXX:-c++}" -O2 -o "$work/minimal" "$work/minimal.cpp"
"$1" generate --shape loop --steps 5 --seed 1 --output "$work/tiny.txt" >/dev/null
cp "$here/../data/observer.txt" "$work/observer.txt"
mkdir -p "$work/out"

# name|command, one a line.
cases=("minimal|$work/minimal")
for cli in "$@"; do
  cases+=("$cli --version|$cli --version"
    "$cli run --no-draw|$cli run $work/tiny.txt --settings $work/observer.txt --out $work/out --no-draw --threads 1"
    "$cli run (drawn)|$cli run $work/tiny.txt --settings $work/observer.txt --out $work/out --threads 1")
done

declare -A samples=()
for ((r = 0; r < rounds; r++)); do
  for c in "${cases[@]}"; do
    name=${c%%|*}
    read -ra command <<<"${c#*|}"
    start=$EPOCHREALTIME
    for ((i = 0; i < batch; i++)); do
      "${command[@]}" >/dev/null
    done
    end=$EPOCHREALTIME
    # Microseconds per start.
    us=$(( (${end/./} - ${start/./}) / batch ))
    samples[$name]+="$us "
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), rounds $rounds, batch $batch, cpu ${cpu:-any}"
base=$(median <<<"${samples[minimal]}")
for c in "${cases[@]}"; do
  name=${c%%|*}
  m=$(median <<<"${samples[$name]}")
  awk -v n="$name" -v m="$m" -v b="$base" 'BEGIN {printf "%-70s %8.2f ms  %5.2f x minimal\n", n, m / 1000, m / b}'
done
