#!/usr/bin/env bash
# Remakes the shipped scenario and settings files data/data1.txt, data2.txt, data3.txt and
# data/observer.txt. Every number in them follows from this script: the scenarios come from the
# generator with the options below, the settings are the text at the end.
#
#   scripts/make-data.sh [ORDAVEX_CLI] [--out DIR] [--replay]
#
# ORDAVEX_CLI: the ordavex-cli program to generate with; without it the script builds it in the
# release preset (build/release). --out: write into DIR instead of data/. --replay: afterwards
# replay each scenario headless (one paving thread, no drawing) in a temporary folder and print
# its summary, which is how the figures in observer.txt and the README were measured.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"

usage() {
  echo "usage: scripts/make-data.sh [ORDAVEX_CLI] [--out DIR] [--replay]" >&2
  exit "${1:-2}"
}

cli=""
out="$source_dir/data"
replay=0
while [ $# -gt 0 ]; do
  case "$1" in
    --out)
      [ $# -ge 2 ] || usage
      out="$2"
      shift 2
      ;;
    --replay)
      replay=1
      shift
      ;;
    -h | --help) usage 0 ;;
    -*)
      echo "make-data.sh: unknown option $1" >&2
      usage
      ;;
    *)
      [ -z "$cli" ] || usage
      cli="$1"
      shift
      ;;
  esac
done

if [ -z "$cli" ]; then
  cd "$source_dir"
  scripts/deps.sh
  [ -f build/release/CMakeCache.txt ] || cmake --preset release >/dev/null
  cmake --build --preset release --target ordavex-cli
  cli="$source_dir/build/release/bin/ordavex-cli"
fi
if [ ! -x "$cli" ]; then
  echo "make-data.sh: $cli is not an executable program" >&2
  exit 1
fi
mkdir -p "$out"

# The generator's defaults fill in the rest (dt 0.1, the shape's own landmark, noise at 0.8 of
# the error bounds); each file's header spells out every option. The step counts are whole
# laps: the loop repeats every 376 steps, the figure of eight every 218, the zigzag every 360.
"$cli" generate --shape loop --steps 752 --outlier-rate 0.1 --burst-length 1 --seed 1 \
  --note 'Scenario 1, nominal: the loop driven twice, 10% independent outlier bearings (the rate the' \
  --note 'confidence level bk assumes). Seed 1, the first tried; with observer.txt the estimate holds' \
  --note 'the true position at every step, as it does for each of seeds 1 to 20.' \
  --output "$out/data1.txt"
"$cli" generate --shape eight --steps 654 --outlier-rate 0.05 --burst-length 4 --seed 1 \
  --note 'Scenario 2, bursts: the figure of eight driven three times, outlier bearings in bursts of 4' \
  --note 'steps (5% of the steps). Two bursts in one window of 20 steps make 8 outliers, which q = 8' \
  --note 'still tolerates; here no window holds more than 7 and the estimate holds the truth at every' \
  --note 'step. Seed 1, the first tried; so do seeds 1 to 20.' \
  --output "$out/data2.txt"
"$cli" generate --shape zigzag --steps 720 --outlier-rate 0.2 --burst-length 1 --seed 10 \
  --note 'Scenario 3, hard case: the zigzag with its sharp turns and 20% independent outliers, twice the' \
  --note 'rate bk assumes. From step 326 some windows hold more than q = 8 outliers: the box loses the' \
  --note 'truth at step 331 (holds it again from 433) and is empty from step 622 on, when the observer' \
  --note 'stops estimating; bk still reads 0.999998. Seed 10 was picked because it shows both failures.' \
  --output "$out/data3.txt"

cat >"$out/observer.txt" <<'EOF'
% Ordavex observer settings, read at the start of every run: twelve value lines, one value each;
% lines starting with % are comments. Written by scripts/make-data.sh, which also makes the three
% scenarios. The values were chosen by replaying those scenarios headless (ordavex-cli run N
% --no-draw --threads 1) and by simulating outlier sequences; the figures below come from there.
%
% m, the window length: the bearings of the last m steps (2 s at dt 0.1) are used together.
% Longer windows do not give tighter boxes here (one landmark seen from a short stretch of track
% leaves the range along the line of sight loose): from m = 15 to 40, with q = 0.4 m, the mean
% widths stay within 20% of those at 20, larger as often as smaller, while the cost of one
% contraction grows like m^2. At 20 a scenario replays in well under a second on one thread.
20
% q, the outliers tolerated in a window. More than q outliers in one window can empty the
% estimate or make it lose the truth. With 10% independent outliers a window of 20 holds more
% than 8 with probability 0.00006 (binomial), and a 752-step run like scenario 1 meets such a
% window in about 1.3% of runs (simulated); with q = 7 in 7%, with q = 6 in 31%. Scenario 2's
% bursts of 4 need q = 8: two bursts often share a window (with q = 7, 67% of such runs fail;
% with 8, 8%). Each further tolerated outlier widens the mean boxes by 2 to 6%. Over seeds 1 to
% 20, every run like scenario 1 or 2 keeps the truth at every step. The confidence level bk
% takes the same tail from a normal approximation, 7e-8 instead of 0.00006, so bk stays near 1.
8
% reserved: read and not used.
0
% bisectionLimit, the bisections per step: the paving handles at most 1 + 2 (5 + 1) = 13 boxes
% a step. A budget of 20 narrows the mean widths of scenarios 1 and 2 by at most 1.3% at three
% times the cost; 0 widens them by up to 8%.
5
% The prior box, lower then upper bound of x, y, heading and speed. The prediction is clipped
% to it in x, y and speed, so it must hold the whole true track: every generated track keeps to
% x in [1.5, 18.5], y in [-7.5, 17.5] and speed in [0.95, 2.05]; the prior adds a margin of 1.5
% in x and y. A tighter prior would only shorten the convergence over the first few dozen steps.
% x
0
20
% y
-9
19
% heading (radians): narrower than one turn, or the box holds two representatives of the true
% heading and x and y never narrow. The tracks start heading west (-pi); at the first estimate
% (step m) the heading lies between -2.9 and -2.5 in the three scenarios. Never clipped after.
-4.7
-1.6
% speed
0.5
2.5
EOF

echo "wrote $out/data1.txt, data2.txt, data3.txt and observer.txt"

if [ "$replay" -eq 1 ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  cp "$out"/data1.txt "$out"/data2.txt "$out"/data3.txt "$out"/observer.txt "$work/"
  for n in 1 2 3; do
    "$cli" run "$n" --dir "$work" --no-draw --threads 1
  done
fi
