#!/usr/bin/env bash
# Makes the source package (package_source of the release build), unpacks it in a new folder
# outside any git checkout and runs `scripts/test.sh --quick` there: the package alone must build
# and pass the tests, as on a machine that has only the tarball. The folder is removed when it
# passes and kept (and named) when it does not. Prints how long each part took.
#
#   scripts/check-source-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 0 ]; then
  echo "usage: scripts/check-source-package.sh" >&2
  exit 2
fi

start=$SECONDS
scripts/deps.sh
echo "== source package"
cmake --preset release >/dev/null
cmake --build build/release --target package_source
name=$(sed -n 's/^set(CPACK_SOURCE_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' build/release/CPackSourceConfig.cmake)
package="$PWD/build/release/$name.tar.xz"
[ -n "$name" ] && [ -f "$package" ] || { echo "error: no source package in build/release" >&2; exit 1; }
packed=$((SECONDS - start))

work=$(mktemp -d "${TMPDIR:-/tmp}/ordavex-package-XXXXXX")
passed=0
finish() {
  if [ "$passed" -eq 1 ]; then
    rm -rf "$work"
  else
    echo "check-source-package.sh: FAILED; the unpacked package and its build are kept in $work" >&2
  fi
}
trap finish EXIT
if command -v git >/dev/null 2>&1 && outer=$(git -C "$work" rev-parse --show-toplevel 2>/dev/null); then
  echo "error: $work lies in the git checkout $outer; set TMPDIR to a folder outside any checkout" >&2
  exit 1
fi
tar -xJf "$package" -C "$work"
echo "== $name.tar.xz unpacked in $work/$name ($(du -h "$package" | cut -f1))"
cd "$work/$name"
scripts/test.sh --quick
echo "== built from the package: $(build/release/bin/ordavex-cli --version)"
passed=1
echo "source package $package: builds and passes the tests on its own" \
  "(package $packed s, build and tests $((SECONDS - start - packed)) s, $((SECONDS - start)) s in all)"
