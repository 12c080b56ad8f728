#!/usr/bin/env bash
# Makes the source package of a build in a scratch folder and checks that it unpacks into
# ordavex-VERSION/ and holds exactly the files git tracks, no more and no fewer. Exits 77
# (skipped) when the source is not a git checkout: there is nothing to compare it with.
#
#   tests/packaging/check-source-files.sh CPACK BUILD_DIR VERSION GIT
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
if [ $# -ne 4 ]; then
  echo "usage: $0 CPACK BUILD_DIR VERSION GIT" >&2
  exit 2
fi
cpack=$1
build=$2
version=$3
git=$4

top=$(GIT_OPTIONAL_LOCKS=0 "$git" -C "$source_dir" rev-parse --show-toplevel 2>/dev/null || true)
if [ -z "$top" ] || [ "$(realpath "$top")" != "$(realpath "$source_dir")" ]; then
  echo "$source_dir is not a git checkout: no list of tracked files to compare the package with"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ordavex-source-files-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$cpack" --config "$build/CPackSourceConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not make the source package" >&2
  exit 1
}
package="$work/ordavex-$version.tar.xz"
[ -f "$package" ] || { echo "FAIL: no $package; cpack said:" >&2; cat "$work/cpack.log" >&2; exit 1; }

tar -tJf "$package" >"$work/entries"
if grep -v "^ordavex-$version/" "$work/entries" >"$work/outside"; then
  echo "FAIL: entries outside ordavex-$version/:" >&2
  head "$work/outside" >&2
  exit 1
fi
grep -v '/$' "$work/entries" | sed "s|^ordavex-$version/||" | LC_ALL=C sort >"$work/packed"
GIT_OPTIONAL_LOCKS=0 "$git" -C "$source_dir" -c core.quotePath=false ls-files --cached |
  LC_ALL=C sort >"$work/cached"
GIT_OPTIONAL_LOCKS=0 "$git" -C "$source_dir" -c core.quotePath=false ls-files --deleted |
  LC_ALL=C sort >"$work/deleted"
LC_ALL=C comm -23 "$work/cached" "$work/deleted" >"$work/tracked"

failed=0
if LC_ALL=C comm -13 "$work/tracked" "$work/packed" | grep . >"$work/extra"; then
  echo "FAIL: the source package holds files git does not track:" >&2
  cat "$work/extra" >&2
  failed=1
fi
if LC_ALL=C comm -23 "$work/tracked" "$work/packed" | grep . >"$work/missing"; then
  echo "FAIL: tracked files missing from the source package:" >&2
  cat "$work/missing" >&2
  failed=1
fi
[ "$failed" -eq 0 ] || exit 1
echo "the source package ordavex-$version.tar.xz holds the $(wc -l <"$work/packed") files git tracks"
