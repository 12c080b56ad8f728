#!/usr/bin/env bash
# Starts the real window program on a virtual X display in scratch folders holding a small
# scenario, in two ways:
# - unattended: it clicks "Scenario 1" itself (ORDAVEX_AUTOCLICK); the run must finish with the
#   log's final lines and the two final bitmaps;
# - from the keyboard, as a user would (xdotool): slow the playback down with "-", start scenario
#   1 with Ctrl+1, pause with Space, step with Right, go to the first step and back with Home and
#   End, resume with Space, move through the running and the finished run with Home, End, Page
#   Up and Page Down, quit with Ctrl+Q. While paused the screen must stand still, a step must
#   change it, the live end must look exactly as before the timeline left it, and the log and
#   bitmaps must be byte for byte those of the headless runner (ORDAVEX_CLI run 1).
#
# usage: scripts/smoke-window.sh ORDAVEX_BINARY FIXTURE_DIR [ORDAVEX_CLI]
# FIXTURE_DIR holds data1.txt (a run of 9 steps) and observer.txt. Without ORDAVEX_CLI the
# keyboard part is left out. Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import
# is missing.
set -euo pipefail

if [ "${1:-}" = "--keyboard" ]; then
  # The keyboard part, on the display xvfb-run made: PROGRAM, in the current folder.
  program=$2
  fail() {
    echo "FAIL: $*" >&2
    exit 1
  }
  shot() { import -window root -depth 8 rgb:- | md5sum | cut -d' ' -f1; }
  # Waits (up to 20 s) until the screen stays the same for half a second; prints its sum.
  settled() {
    local previous current
    previous=$(shot)
    for _ in $(seq 40); do
      sleep 0.5
      current=$(shot)
      [ "$current" = "$previous" ] && { echo "$current"; return 0; }
      previous=$current
    done
    return 1
  }
  QT_QPA_PLATFORM=xcb "$program" 2>program.err &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  window=$(timeout 30 xdotool search --sync --name '^Form1$' | head -n 1) ||
    fail "no window titled Form1 appeared"
  # Out of the window, so that no tooltip comes up.
  xdotool mousemove 1279 1023
  xdotool windowfocus --sync "$window"
  # From "as fast as possible" down to 2 steps per second: the 9 steps take 4.5 s.
  for _ in 1 2 3 4 5; do xdotool key minus; done
  xdotool key ctrl+1
  sleep 1.2
  xdotool key space
  paused=$(settled) || fail "the screen kept changing after Space (no pause)"
  sleep 1
  [ "$(shot)" = "$paused" ] || fail "the screen changed while paused"
  [ -f info.txt ] || fail "no info.txt after the run started"
  grep -q '^dt = ' info.txt && fail "the run ended although it was paused"
  xdotool key Right
  stepped=$(settled) || fail "the screen kept changing after Right (no pause after the step)"
  [ "$stepped" != "$paused" ] || fail "Right did not make a step"
  sleep 1
  [ "$(shot)" = "$stepped" ] || fail "the screen changed after the step"
  # The timeline of the paused run: Home shows the first step, End the live end again, exactly.
  xdotool key Home
  first=$(settled) || fail "the screen kept changing after Home"
  [ "$first" != "$stepped" ] || fail "Home did not show the first step"
  xdotool key End
  [ "$(settled)" = "$stepped" ] || fail "End did not show the paused run's step again"
  xdotool key Home
  [ "$(settled)" = "$first" ] || fail "Home showed the first step differently the second time"
  # Space from an earlier step goes back to the live end and resumes; the timeline then moves
  # back and forth while the run goes on.
  xdotool key space
  sleep 0.6
  xdotool key Home
  sleep 0.6
  xdotool key End
  for _ in $(seq 100); do
    grep -q '^dt = ' info.txt 2>/dev/null && break
    sleep 0.2
  done
  grep -q '^dt = ' info.txt || fail "the resumed run did not finish"
  # The finished run: back and forth, and the live end is the finished screen again.
  finished=$(settled) || fail "the screen kept changing after the run"
  xdotool key Home
  first=$(settled) || fail "the screen kept changing after Home"
  [ "$first" != "$finished" ] || fail "Home did not show the first step of the finished run"
  xdotool key Next
  [ "$(settled)" = "$finished" ] || fail "Page Down did not reach the live end of 9 steps"
  xdotool key Prior
  [ "$(settled)" = "$first" ] || fail "Page Up did not go back to the first step"
  xdotool key End
  [ "$(settled)" = "$finished" ] || fail "End did not show the finished run again"
  kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
  xdotool key ctrl+q
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not close the window"
  trap - EXIT
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { cat program.err >&2; fail "the program exited with status $status"; }
  exit 0
fi

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 ORDAVEX_BINARY FIXTURE_DIR [ORDAVEX_CLI]" >&2
  exit 2
fi
program=$(realpath "$1")
fixture=$(realpath "$2")
cli=${3:+$(realpath "$3")}
self=$(realpath "$0")

for tool in xvfb-run xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool not found (Debian packages xvfb, xdotool, imagemagick): skipped"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ordavex-smoke-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/auto" "$work/keyboard" "$work/headless"
for dir in auto keyboard headless; do
  cp "$fixture/data1.txt" "$fixture/observer.txt" "$work/$dir/"
done

# In sanitizer builds: libdbus, which Qt's X11 platform uses to look for a session bus, keeps a
# buffer to the end. Nothing of the program's own is suppressed.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"

fail() {
  echo "FAIL: $*" >&2
  [ -f info.txt ] && { echo "--- info.txt:" >&2; cat info.txt >&2; }
  exit 1
}

# The real X11 platform, whatever the test environment chose for the other tests. The program
# quits by itself after the run; the timeout only guards against a hang.
cd "$work/auto"
status=0
QT_QPA_PLATFORM=xcb ORDAVEX_AUTOCLICK=1 \
  timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24" "$program" || status=$?
[ "$status" -eq 0 ] || fail "the program exited with status $status"

[ -f info.txt ] || fail "no info.txt"
# "Début" in Windows-1252, then the final lines of the fixture's nine steps.
printf 'D\xe9but\n' | cmp -s -n 6 - info.txt || fail "info.txt does not start with Début"
tail -n 3 info.txt | head -n 1 | grep -qx 'k = 9' || fail "no final step count k = 9"
tail -n 1 info.txt | grep -qx 'dt = 0.1' || fail "no final dt = 0.1 line"
for bitmap in scenario1all50.bmp scenario1all.bmp; do
  [ "$(head -c 2 "$bitmap" 2>/dev/null)" = "BM" ] || fail "$bitmap missing or not a bitmap"
done
echo "unattended run passed"

[ -n "$cli" ] || exit 0
outputs=(info.txt scenario1all50.bmp scenario1all.bmp)
(cd "$work/headless" && "$cli" run 1 >/dev/null) || fail "ordavex-cli run 1 failed"
for file in "${outputs[@]}"; do
  cmp -s "$work/auto/$file" "$work/headless/$file" ||
    fail "$file of the clicked run differs from the headless runner's"
done
cd "$work/keyboard"
status=0
timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$self" --keyboard "$program" ||
  status=$?
[ "$status" -eq 0 ] || fail "the keyboard run failed (status $status)"
for file in "${outputs[@]}"; do
  cmp -s "$work/keyboard/$file" "$work/headless/$file" ||
    fail "$file of the paused, stepped and resumed run differs from the headless runner's"
done
echo "window smoke test passed"
