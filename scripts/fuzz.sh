#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset: clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs them side by side, each for the given number of seconds (default 60) on its corpus: the
# seeds in fuzz/corpus/NAME (from the shipped data and the test fixtures) and what earlier runs
# found in build/fuzz/corpus/NAME. A finding (a crash, a failed check, a leak, an input slower than
# the time-out, 10 s by default) is kept in build/fuzz/findings/NAME/ and makes the script fail.
# Prints each target's executions and coverage.
#   scripts/fuzz.sh [--timeout SECONDS] [SECONDS] [target...]
#     targets: settings scenario replay import landmark_settings landmark_scenario
#              landmark_replay (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/fuzz.sh [--timeout SECONDS] [SECONDS] [target ...]" >&2
  exit 2
}
number() {
  case "$1" in
    '' | *[!0-9]*) usage ;;
  esac
}

timeout=10
if [ "${1:-}" = "--timeout" ]; then
  [ $# -ge 2 ] || usage
  number "$2"
  timeout=$2
  shift 2
fi
seconds=${1:-60}
number "$seconds"
shift || true
targets=("$@")
all=(settings scenario replay import landmark_settings landmark_scenario landmark_replay)
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
for t in "${targets[@]}"; do
  case "$t" in
    settings | scenario | replay | import | landmark_settings | landmark_scenario | landmark_replay) ;;
    *) echo "scripts/fuzz.sh: unknown target \"$t\" (${all[*]})" >&2; exit 2 ;;
  esac
done

scripts/deps.sh
echo "== fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# Each target on a core of its own; a target's result is known from its exit status. Stopped, the
# script stops them too.
declare -A pids
trap 'kill "${pids[@]}" 2>/dev/null; exit 130' INT TERM
for t in "${targets[@]}"; do
  work=build/fuzz/corpus/$t
  findings=build/fuzz/findings/$t
  log=build/fuzz/$t.log
  mkdir -p "$work" "$findings"
  echo "== ${t}_fuzzer for ${seconds} s, time-out ${timeout} s per input (log: $log)"
  # Findings stop the run: -timeout for one slow input, -rss_limit_mb for runaway memory.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build/fuzz/bin/${t}_fuzzer" "$work" "fuzz/corpus/$t" -dict=fuzz/ordavex.dict \
      -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" >"$log" 2>&1 &
  pids[$t]=$!
done

status=0
for t in "${targets[@]}"; do
  log=build/fuzz/$t.log
  findings=build/fuzz/findings/$t
  if wait "${pids[$t]}"; then
    result=ok
  else
    result="FINDING (see $log and $findings/)"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(sed -n 's/.* corp: \([0-9]*\/[0-9A-Za-z]*\).*/\1/p' <<<"$last")
  echo "${t}_fuzzer: ${runs:-?} executions, coverage ${cov:-?} edges, ${ft:-?} features, corpus ${corpus:-?}: $result"
  [ "$result" = ok ] || tail -n 30 "$log"
done
exit "$status"
