#!/usr/bin/env bash
# The runner maps the GUI toolkit and MPI only for the commands that use them: `--version`, an
# undrawn run, `generate` and `import` load neither (the dynamic loader's own account, LD_DEBUG),
# a drawn run loads the drawing library and Qt, a campaign the campaign library. A copy of the
# program without its libraries still runs what needs none of them, and a drawn run or a campaign
# then fails with a message naming the missing library.
#
#   tests/cli/check-lean-start.sh CLI SOURCE_DIR
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 CLI SOURCE_DIR" >&2
  exit 2
fi
cli=$1
data="$2/data"
work=$(mktemp -d "${TMPDIR:-/tmp}/ordavex-lean-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
# The shared objects the loader opened for a command (file names only).
loaded() {
  LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld" "$@" >"$work/out.txt" 2>&1 || true
  sed -n 's/.*calling init: //p' "$work"/ld.* | xargs -n1 basename | sort -u
  rm -f "$work"/ld.*
}
heavy='^lib(Qt6|mpi|open-(pal|rte)|tbb|X11|EGL|GL|icu|hwloc|fontconfig|freetype)'

cd "$work"
for args in "--version" "run 1 --dir $data --out $work/plain --no-draw --threads 2" \
  "generate --steps 20 --seed 1 --out $work/generated.txt" "run --help"; do
  # shellcheck disable=SC2086
  libs=$(loaded "$cli" $args)
  grep -q '^libc\.so' <<<"$libs" || fail "no libraries seen for \"$args\" (LD_DEBUG unsupported?)"
  if grep -Eq "$heavy" <<<"$libs"; then
    fail "\"ordavex-cli $args\" maps $(grep -E "$heavy" <<<"$libs" | tr '\n' ' ')"
  fi
  if grep -q '^ordavex-cli-' <<<"$libs"; then
    fail "\"ordavex-cli $args\" loads $(grep '^ordavex-cli-' <<<"$libs" | tr '\n' ' ')"
  fi
done
libs=$(loaded "$cli" run 1 --dir "$data" --out "$work/drawn" --threads 2)
grep -q '^ordavex-cli-drawing\.so$' <<<"$libs" || fail "a drawn run did not load the drawing library"
grep -q '^libQt6Gui' <<<"$libs" || fail "a drawn run did not load Qt Gui"
[ -s "$work/drawn/info.txt" ] && ls "$work/drawn"/*.bmp >/dev/null 2>&1 ||
  fail "the drawn run wrote no log or bitmaps: $(cat "$work/out.txt")"
libs=$(loaded "$cli" campaign --steps 30 --seeds 1 --settings "$data/observer.txt" \
  --out "$work/campaign" --jobs 1 --no-plots)
grep -q '^ordavex-cli-campaign\.so$' <<<"$libs" || fail "a campaign did not load the campaign library"
grep -q '^ordavex-cli-drawing\.so$' <<<"$libs" && fail "a campaign loaded the drawing library"
[ -s "$work/campaign/runs.csv" ] || fail "the campaign wrote no runs.csv: $(cat "$work/out.txt")"

# The program alone, away from its libraries.
mkdir -p alone/bin
cp "$cli" alone/bin/ordavex-cli
alone=alone/bin/ordavex-cli
"$alone" run 1 --dir "$data" --out "$work/alone-plain" --no-draw --threads 1 >out.txt 2>&1 ||
  fail "an undrawn run without the libraries failed: $(cat out.txt)"
cmp -s "$work/plain/info.txt" "$work/alone-plain/info.txt" ||
  fail "the undrawn run without the libraries wrote another log"
for args in "run 1 --dir $data --out $work/alone-drawn" \
  "campaign --steps 30 --seeds 1 --settings $data/observer.txt --out $work/alone-campaign"; do
  status=0
  # shellcheck disable=SC2086
  "$alone" $args >out.txt 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "\"$args\" without the libraries exited with $status, not 1"
  library="ordavex-cli-$(cut -d' ' -f1 <<<"$args" | sed 's/run/drawing/')"
  grep -q "cannot load the program's library \".*/lib/ordavex/$library\.so\"" out.txt ||
    fail "\"$args\" without the libraries said: $(cat out.txt)"
done
[ ! -e "$work/alone-drawn/info.txt" ] || fail "the drawn run without its library wrote a log"
[ "$failed" -eq 0 ] || exit 1
echo "--version, undrawn runs, generate and help map neither Qt nor MPI; drawn runs and campaigns load their libraries"
