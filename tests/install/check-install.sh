#!/usr/bin/env bash
# Installs a build into a fresh prefix and checks what lands there: the two programs, their man
# pages, the shipped scenarios and settings, the campaign's plotting script, the README with the
# licence, the third-party notices, the changelog and the citation, and, when ORDAVEX_PYTHON
# names the interpreter it is built for, the Python package. The installed runner (and the
# installed module) then replays the installed scenario 1 by path, from another folder, into an
# output folder of its own, and must give the golden trace and log.
#
#   tests/install/check-install.sh CMAKE BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$here/../.."
if [ $# -ne 2 ]; then
  echo "usage: $0 CMAKE BUILD_DIR" >&2
  exit 2
fi
cmake=$1
build=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/ordavex-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log"

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
for program in ordavex ordavex-cli; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
  page="$prefix/share/man/man1/$program.1"
  if [ -s "$page" ]; then
    name=$(echo "$program" | tr '[:lower:]' '[:upper:]')
    grep -q "^\.TH $name \"1\"" "$page" || fail "$page has no title line for $program"
    grep -q 'version' "$page" || fail "$page does not hold the --help text"
  else
    fail "the man page $page is not installed"
  fi
done
grep -q 'settings' "$prefix/share/man/man1/ordavex-cli.1" ||
  fail "the man page of ordavex-cli lacks the run command's options"
for f in data1.txt data2.txt data3.txt observer.txt mrclam.txt landmarks.txt landmark-drive.txt \
  landmark-drive-settings.txt; do
  cmp -s "$source_dir/data/$f" "$prefix/share/ordavex/$f" || fail "share/ordavex/$f differs from data/$f"
done
for f in README.md LICENSE THIRD-PARTY-NOTICES.md CHANGELOG.md CITATION.cff; do
  cmp -s "$source_dir/$f" "$prefix/share/doc/ordavex/$f" || fail "share/doc/ordavex/$f differs from $f"
done

# The installed programs at work, away from the build and the source.
mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/ordavex" --help >help.txt ||
  fail "the installed ordavex --help failed"
"$prefix/bin/ordavex-cli" --version >version.txt || fail "the installed ordavex-cli --version failed"
grep -Eq '^ordavex-cli [0-9]+\.[0-9]+\.[0-9]+ \((commit [0-9a-f]{12}(-dirty)?|no commit)\)$' version.txt ||
  fail "ordavex-cli --version printed: $(cat version.txt)"
if "$prefix/bin/ordavex-cli" run "$prefix/share/ordavex/data1.txt" \
  --settings "$prefix/share/ordavex/observer.txt" --out "$work/out" --no-draw --trace trace.csv \
  >summary.txt 2>&1; then
  cmp -s "$source_dir/tests/golden/scenario1/trace.csv" trace.csv ||
    fail "the installed runner's trace of scenario 1 differs from the golden one"
  cmp -s "$source_dir/tests/golden/scenario1/info-continuous.txt" "$work/out/info.txt" ||
    fail "the installed runner's log of scenario 1 differs from the golden one"
else
  fail "the installed ordavex-cli run failed: $(cat summary.txt)"
fi
# The installed landmark example, from the file to its figures.
if "$prefix/bin/ordavex-cli" run "$prefix/share/ordavex/landmark-drive.txt" \
  --settings "$prefix/share/ordavex/landmark-drive-settings.txt" --out "$work/drive" \
  >drive.txt 2>&1; then
  grep -q '(100.0%)' drive.txt || fail "the installed landmark example lost the truth: $(cat drive.txt)"
  [ -s "$work/drive/landmark-drive-scene.png" ] || fail "the installed landmark example drew no scene"
else
  fail "the installed ordavex-cli run of the landmark example failed: $(cat drive.txt)"
fi
# A campaign of the installed runner finds the installed plotting script.
[ -x "$prefix/share/ordavex/plot-campaign.py" ] || fail "share/ordavex/plot-campaign.py is not installed"
if "$prefix/bin/ordavex-cli" campaign --steps 30 --seeds 1-2 --settings "$prefix/share/ordavex/observer.txt" \
  --out "$work/campaign" --jobs 2 >campaign.txt 2>&1; then
  [ -s "$work/campaign/runs.csv" ] || fail "the installed campaign wrote no runs.csv"
  if grep -q 'no plots' campaign.txt; then
    fail "the installed campaign made no plots: $(grep 'no plots' campaign.txt)"
  fi
else
  fail "the installed ordavex-cli campaign failed: $(cat campaign.txt)"
fi
# The Python package, when the build has it: under a prefix other than /usr and /usr/local it
# lies in lib/python3/dist-packages, which PYTHONPATH must name.
python_note=""
if [ -n "${ORDAVEX_PYTHON:-}" ]; then
  package="$prefix/lib/python3/dist-packages/ordavex"
  [ -f "$package/__init__.py" ] && [ -f "$package/__init__.pyi" ] && ls "$package"/_ordavex.*.so >/dev/null 2>&1 ||
    fail "the Python package is not installed in $package"
  if PYTHONPATH="$prefix/lib/python3/dist-packages" "$ORDAVEX_PYTHON" -c '
import sys, ordavex
assert ordavex.__file__.startswith(sys.argv[1]), ordavex.__file__
result = ordavex.run(sys.argv[2] + "/share/ordavex/data1.txt", sys.argv[2] + "/share/ordavex/observer.txt")
sys.stdout.write(result.trace_csv())
' "$package" "$prefix" >python-trace.csv 2>python.txt; then
    cmp -s "$source_dir/tests/golden/scenario1/trace.csv" python-trace.csv ||
      fail "the installed Python module's trace of scenario 1 differs from the golden one"
  else
    fail "the installed Python module failed: $(cat python.txt)"
  fi
  python_note=", and so does the installed Python module"
fi
[ "$failed" -eq 0 ] || exit 1
echo "installed into $prefix: programs, man pages, data, README, licence and notices in place; scenario 1 replays to the golden trace$python_note"
