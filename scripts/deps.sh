#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, tests and runs with, if any is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config clang-format
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libeigen3-dev libcli11-dev libtbb-dev nlohmann-json3-dev
  xvfb xauth git help2man xdotool x11-utils imagemagick
  qt6-svg-dev
  clang libclang-rt-14-dev
  libmpfr-dev valgrind
  libboost-dev python3-matplotlib libopenmpi-dev openmpi-bin
  python3-dev pybind11-dev python3-numpy python3-pytest jupyter-nbconvert python3-ipykernel
  python3-pandas
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "error: packages ${missing[*]} are missing and neither root nor sudo is available" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
