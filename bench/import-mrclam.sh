#!/usr/bin/env bash
# Times `ordavex-cli import mrclam` of each robot of an MRCLAM dataset folder (or its .tar.xz,
# unpacked to a scratch folder first): the median wall time and CPU time (user + system) over R
# rounds, the file written each time into a scratch folder and removed. Nothing in the source tree
# is written.
#
#   bench/import-mrclam.sh DATASET [--rounds R] [--truth-rate HZ] [--bin DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: bench/import-mrclam.sh DATASET [--rounds R] [--truth-rate HZ] [--bin DIR]"
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
dataset=$1
shift
rounds=11
rate=()
bin=build/release/bin
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --truth-rate) rate=(--truth-rate "$2"); shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
cli=$(realpath "$bin/ordavex-cli")
[ -x "$cli" ] || { echo "bench/import-mrclam.sh: no ordavex-cli in $bin (build the release preset)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. bench/mrclam-lib.sh
dataset=$(mrclam_folder "$dataset" "$work" bench/import-mrclam.sh)

printf '%-6s %10s %10s %10s\n' robot "wall (ms)" "cpu (ms)" "MB written"
robot=1
while [ -f "$dataset/Robot${robot}_Odometry.dat" ]; do
  walls=()
  cpus=()
  for ((i = 0; i < rounds; i++)); do
    /usr/bin/time -f '%e %U %S' -o "$work/time" \
      "$cli" import mrclam "$dataset" --robot "$robot" "${rate[@]}" --output "$work/robot.txt" >/dev/null
    walls+=("$(wall_ms "$work/time")")
    cpus+=("$(cpu_ms "$work/time")")
  done
  size=$(awk -v b="$(stat -c %s "$work/robot.txt")" 'BEGIN { printf "%.1f", b / 1e6 }')
  printf '%-6s %10s %10s %10s\n' "$robot" "$(printf '%s\n' "${walls[@]}" | median)" \
    "$(printf '%s\n' "${cpus[@]}" | median)" "$size"
  robot=$((robot + 1))
done
