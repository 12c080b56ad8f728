#!/usr/bin/env bash
# Takes a picture of the analysis view: starts the real program on a virtual X display of the
# given size in a scratch folder, opens a scenario through File → Open scenario (typed into the
# file dialog), lets its run finish, fills the screen with the analysis view and takes a picture
# of the screen. A landmark scenario's settings go beside it as "landmarks.txt"; a reference
# scenario is replayed with the shipped observer.txt.
#
# usage: scripts/analysis-screenshot.sh SCENARIO OUTPUT_PNG [SETTINGS] [WIDTHxHEIGHT] [ORDAVEX]
# Defaults: no settings (a reference scenario), 1366x768, build/release/bin/ordavex.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" = "--inside" ]; then
  program=$2
  output=$3
  scenario=$4
  width=$5
  height=$6
  QT_QPA_PLATFORM=xcb "$program" 2>program.err &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  window=$(timeout 30 xdotool search --sync --name '^Form1$' | head -n 1)
  xdotool windowfocus --sync "$window"
  xdotool key ctrl+o
  timeout 30 xdotool search --sync --name '^Open scenario$' >/dev/null
  sleep 0.5
  xdotool type --delay 5 "$scenario"
  xdotool key Return
  # A reference scenario replays in the form; the view is opened from the View menu.
  sleep 1
  xdotool windowfocus --sync "$window"
  xdotool key ctrl+shift+a
  view=$(timeout 30 xdotool search --sync --onlyvisible --name '^Analysis view$' | head -n 1) ||
    { echo "the analysis view did not open" >&2; exit 1; }
  xdotool windowmove "$view" 0 0 windowsize "$view" "$width" "$height"
  # Until the run has ended: the window's status line says so.
  for _ in $(seq 600); do
    if grep -q '^dt = ' info.txt 2>/dev/null; then break; fi
    sleep 0.2
    # The landmark run has no log: wait until the picture stops changing.
    import -window root shot.png
    if [ -f last.png ] && cmp -s shot.png last.png; then break; fi
    mv shot.png last.png
  done
  sleep 1
  import -window root "$output"
  exit 0
fi

scenario=$(realpath "$1")
output=$(realpath -m "$2")
settings=${3:-}
size=${4:-1366x768}
program=${5:-$root/build/release/bin/ordavex}
[ -x "$program" ] || { echo "no program at $program (build it first)" >&2; exit 1; }
program=$(realpath "$program")
for tool in xvfb-run xdotool import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing (scripts/deps.sh installs it)" >&2; exit 77; }
done
width=${size%x*}
height=${size#*x}

work=$(mktemp -d "${TMPDIR:-/tmp}/ordavex-analysis-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$root"/data/observer.txt "$work/"
cp "$scenario" "$work/$(basename "$scenario")"
[ -z "$settings" ] || cp "$settings" "$work/landmarks.txt"
mkdir -p "$(dirname "$output")"
export XDG_CONFIG_HOME="$work/config"
cd "$work"
timeout 300 xvfb-run -a -s "-screen 0 ${width}x${height}x24" bash "$root/scripts/analysis-screenshot.sh" \
  --inside "$program" "$output" "$work/$(basename "$scenario")" "$width" "$height"
echo "wrote $output"
