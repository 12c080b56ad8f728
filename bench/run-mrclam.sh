#!/usr/bin/env bash
# Times `ordavex-cli run` of each robot of an MRCLAM dataset folder (or its .tar.xz, unpacked to a
# scratch folder first) with a settings file (data/mrclam.txt unless --settings says otherwise),
# on one thread, without figures, in both arithmetics: the median wall time and CPU time (user +
# system) over R rounds, with the run's steps estimated and mean widths. Each robot is imported
# once into a scratch folder; nothing in the source tree is written.
#
#   bench/run-mrclam.sh DATASET [--rounds R] [--settings FILE] [--bin DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: bench/run-mrclam.sh DATASET [--rounds R] [--settings FILE] [--bin DIR]"
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
dataset=$1
shift
rounds=3
settings=data/mrclam.txt
bin=build/release/bin
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --settings) settings=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
cli=$(realpath "$bin/ordavex-cli")
[ -x "$cli" ] || { echo "bench/run-mrclam.sh: no ordavex-cli in $bin (build the release preset)" >&2; exit 1; }
settings=$(realpath "$settings")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. bench/mrclam-lib.sh
dataset=$(mrclam_folder "$dataset" "$work" bench/run-mrclam.sh)

printf '%-6s %-10s %10s %10s %10s %8s %8s %8s\n' robot arithmetic "wall (ms)" "cpu (ms)" \
  estimated "x (m)" "y (m)" "θ (rad)"
robot=1
while [ -f "$dataset/Robot${robot}_Odometry.dat" ]; do
  "$cli" import mrclam "$dataset" --robot "$robot" --output "$work/robot.txt" >/dev/null
  for arithmetic in reference rigorous; do
    walls=()
    cpus=()
    for ((i = 0; i < rounds; i++)); do
      /usr/bin/time -f '%e %U %S' -o "$work/time" \
        "$cli" run "$work/robot.txt" --settings "$settings" --threads 1 --no-draw \
        --arithmetic "$arithmetic" --stats "$work/stats.json" --out "$work" >/dev/null
      walls+=("$(wall_ms "$work/time")")
      cpus+=("$(cpu_ms "$work/time")")
    done
    figures=$(/usr/bin/python3 -c 'import json, sys
s = json.load(open(sys.argv[1])); w = s["mean_width"]
print("%d %.3f %.3f %.3f" % (s["estimated"], w["x"], w["y"], w["theta"]))' "$work/stats.json")
    read -r estimated x y theta <<<"$figures"
    printf '%-6s %-10s %10s %10s %10s %8s %8s %8s\n' "$robot" "$arithmetic" \
      "$(printf '%s\n' "${walls[@]}" | median)" "$(printf '%s\n' "${cpus[@]}" | median)" \
      "$estimated" "$x" "$y" "$theta"
  done
  robot=$((robot + 1))
done
