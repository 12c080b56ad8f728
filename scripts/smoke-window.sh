#!/usr/bin/env bash
# Starts the real window program on a virtual X display in a scratch folder holding a small
# scenario, lets it click "Scenario 1" (ORDAVEX_AUTOCLICK) and checks that the run finished:
# the log's final lines and the two final bitmaps.
#
# usage: scripts/smoke-window.sh ORDAVEX_BINARY FIXTURE_DIR
# FIXTURE_DIR holds data1.txt and observer.txt. Exits 77 (skipped) when xvfb-run is missing.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 ORDAVEX_BINARY FIXTURE_DIR" >&2
  exit 2
fi
program=$(realpath "$1")
fixture=$(realpath "$2")

if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run not found (Debian package xvfb): skipped"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ordavex-smoke-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$fixture/data1.txt" "$fixture/observer.txt" "$work/"
cd "$work"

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
# quits by itself after the click; the timeout only guards against a hang.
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
echo "window smoke test passed"
