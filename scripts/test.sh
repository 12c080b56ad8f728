#!/usr/bin/env bash
# Builds the project and runs the whole test suite, first in the release build, then under
# AddressSanitizer and UndefinedBehaviorSanitizer, then runs each fuzz target for 60 seconds on
# its corpus with a time-out of 10 s per input (scripts/fuzz.sh; a finding fails), and last builds
# and tests the source package unpacked on its own (scripts/check-source-package.sh). Pass --quick
# to skip the sanitizer build, the fuzzing and the source package. Builds and tests run on all
# cores, or on CMAKE_BUILD_PARALLEL_LEVEL of them when it is set.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
  esac
done

scripts/deps.sh

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
presets=(release)
[ "$quick" -eq 1 ] || presets+=(sanitize)
for preset in "${presets[@]}"; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done
if [ "$quick" -eq 0 ]; then
  scripts/fuzz.sh --timeout 10 60
  scripts/check-source-package.sh
fi
