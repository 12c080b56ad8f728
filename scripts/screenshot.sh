#!/usr/bin/env bash
# Remakes the README's picture of the window: starts the real program on a virtual X display in a
# scratch copy of the shipped data, replays scenario 1 from the keyboard (Ctrl+1), lets it
# finish and takes a picture of the window alone.
#
# usage: scripts/screenshot.sh [ORDAVEX_BINARY [OUTPUT_PNG]]
# Defaults: build/release/bin/ordavex (built first when missing) and docs/window.png.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" = "--inside" ]; then
  # On the display xvfb-run made: PROGRAM OUTPUT, in the scratch folder.
  program=$2
  output=$3
  QT_QPA_PLATFORM=xcb "$program" 2>program.err &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  window=$(timeout 30 xdotool search --sync --name '^Form1$' | head -n 1)
  xdotool mousemove 1919 1199
  xdotool windowfocus --sync "$window"
  xdotool key ctrl+1
  for _ in $(seq 300); do
    grep -q '^dt = ' info.txt 2>/dev/null && break
    sleep 0.2
  done
  grep -q '^dt = ' info.txt || { echo "the replay did not finish" >&2; exit 1; }
  # The last pictures reach the screen.
  sleep 1
  import -window "$window" "$output"
  exit 0
fi

program=${1:-$root/build/release/bin/ordavex}
output=$(realpath -m "${2:-$root/docs/window.png}")
if [ ! -x "$program" ]; then
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j 3 --target ordavex)
fi
program=$(realpath "$program")
for tool in xvfb-run xdotool import; do
  # 77: skipped, for the test that runs this script.
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing (scripts/deps.sh installs it)" >&2; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ordavex-screenshot-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$root"/data/data1.txt "$root"/data/data2.txt "$root"/data/data3.txt "$root"/data/observer.txt "$work/"
mkdir -p "$(dirname "$output")"
# What the window keeps between sessions goes to the scratch folder, not the user's.
export XDG_CONFIG_HOME="$work/config"
cd "$work"
timeout 300 xvfb-run -a -s "-screen 0 1920x1200x24" bash "$root/scripts/screenshot.sh" --inside \
  "$program" "$output"
echo "wrote $output"
