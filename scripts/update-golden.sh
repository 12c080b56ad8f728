#!/usr/bin/env bash
# Rewrites the golden files under tests/golden from the release build, after a change that is
# meant to alter the reference outputs. Review the diff before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target ordavex-cli golden_panels_test
for n in 1 2 3; do
  tests/golden/check-runs.sh build/release/bin/ordavex-cli "$n" --update
done
(cd build/release/tests/golden && ORDAVEX_UPDATE_GOLDEN=1 ./golden_panels_test >/dev/null)
git status --short tests/golden
