#!/usr/bin/env bash
# Builds Ordavex and starts it in its working folder (default ~/ordavex, or $ORDAVEX_WORKDIR),
# which holds the scenario and settings files and receives "info.txt" and the bitmaps. Without a
# display it replays scenario 1 headless instead. Extra arguments go to the window (for example
# --threads 4).
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
cd "$source_dir"

scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target ordavex ordavex-cli

workdir="${ORDAVEX_WORKDIR:-$HOME/ordavex}"
mkdir -p "$workdir"
for f in data/data1.txt data/data2.txt data/data3.txt data/observer.txt; do
  # A settings or scenario file the user has edited is kept.
  [ -e "$workdir/$(basename "$f")" ] || cp "$f" "$workdir/"
done
bin="$source_dir/build/release/bin"
cd "$workdir"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting Ordavex in $workdir"
  exec "$bin/ordavex" "$@"
fi

echo "No display: replaying scenario 1 headless in $workdir"
"$bin/ordavex-cli" run 1 --trace trace1.csv
echo "Outputs in $workdir: info.txt, scenario1all50.bmp, scenario1all.bmp, trace1.csv"
