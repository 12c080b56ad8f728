#!/usr/bin/env bash
# Replays one shipped scenario headless in three ways and compares every output with the golden
# files kept beside this script: the trace, the log and the SHA-256 of every bitmap.
#
#   tests/golden/check-runs.sh ORDAVEX_CLI N [--update]
#
# The three runs: "Continuous" on all cores; "Continuous" off with "Save images" on one thread;
# no drawing on three threads. All three must give the same trace. --update rewrites the golden
# files of scenario N from this build instead of comparing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
data="$here/../../data"

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 ORDAVEX_CLI N [--update]" >&2
  exit 2
fi
cli=$(realpath "$1")
n=$2
update=0
[ "${3:-}" = "--update" ] && update=1
golden="$here/scenario$n"

work=$(mktemp -d "${TMPDIR:-/tmp}/ordavex-golden-XXXXXX")
trap 'rm -rf "$work"' EXIT

# run NAME ARGS...: one replay in a fresh folder $work/NAME holding the shipped files.
run() {
  local name=$1
  shift
  mkdir -p "$work/$name"
  cp "$data/data$n.txt" "$data/observer.txt" "$work/$name/"
  (cd "$work/$name" && "$cli" run "$n" --trace trace.csv "$@" >summary.txt 2>&1) || {
    echo "FAIL: ordavex-cli run $n $* exited with an error:" >&2
    cat "$work/$name/summary.txt" >&2
    exit 1
  }
}

run continuous
run no-continuous --no-continuous --save-images --threads 1
run no-draw --no-draw --threads 3

# SHA-256 of every bitmap of the drawn runs, one "hash  run/file" line each, sorted by name.
manifest() {
  (cd "$work" && find continuous no-continuous -name '*.bmp' | LC_ALL=C sort | xargs sha256sum)
}

if [ "$update" -eq 1 ]; then
  mkdir -p "$golden"
  cp "$work/continuous/trace.csv" "$golden/trace.csv"
  cp "$work/continuous/info.txt" "$golden/info-continuous.txt"
  cp "$work/no-continuous/info.txt" "$golden/info-no-continuous.txt"
  manifest >"$golden/bitmaps.sha256"
  echo "golden files of scenario $n written to $golden"
  exit 0
fi

failed=0
same() {
  if ! cmp -s "$1" "$2"; then
    echo "FAIL: $2 differs from the golden $1" >&2
    diff <(head -c 200000 "$1") <(head -c 200000 "$2") | head -n 10 >&2 || true
    failed=1
  fi
}
for r in continuous no-continuous no-draw; do
  same "$golden/trace.csv" "$work/$r/trace.csv"
done
same "$golden/info-continuous.txt" "$work/continuous/info.txt"
same "$golden/info-continuous.txt" "$work/no-draw/info.txt"
same "$golden/info-no-continuous.txt" "$work/no-continuous/info.txt"
manifest >"$work/bitmaps.sha256"
same "$golden/bitmaps.sha256" "$work/bitmaps.sha256"
[ "$failed" -eq 0 ] || exit 1
echo "scenario $n: traces, logs and bitmaps match the golden files"
