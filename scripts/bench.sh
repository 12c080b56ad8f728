#!/usr/bin/env bash
# Builds the release preset and runs the six benchmark programs. Extra arguments go to Google
# Benchmark (for example --benchmark_filter=Pave --benchmark_repetitions=5).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target ordavex-bench ordavex-bench-observer ordavex-bench-history \
  ordavex-bench-window ordavex-bench-landmarks ordavex-bench-floor
build/release/bench/ordavex-bench "$@"
build/release/bench/ordavex-bench-observer "$@"
build/release/bench/ordavex-bench-history "$@"
build/release/bench/ordavex-bench-window "$@"
build/release/bench/ordavex-bench-landmarks "$@"
build/release/bench/ordavex-bench-floor "$@"
