# shellcheck shell=bash
# Shared by the MRCLAM benchmarks (sourced): the dataset folder from a folder or its .tar.xz, and
# the median of numbers on the standard input.

# mrclam_folder DATASET WORK PROGRAM: prints the folder holding Barcodes.dat, unpacking an archive
# into WORK first; fails with a message naming PROGRAM.
mrclam_folder() {
  local dataset=$1 work=$2 program=$3
  if [ -f "$dataset" ]; then
    tar -xJf "$dataset" -C "$work"
    dataset=$(dirname "$(find "$work" -name Barcodes.dat | head -n 1)")
  fi
  [ -f "$dataset/Barcodes.dat" ] || { echo "$program: no Barcodes.dat in $dataset" >&2; return 1; }
  echo "$dataset"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Milliseconds of wall and of CPU (user + system) time from a /usr/bin/time -f '%e %U %S' file.
wall_ms() { awk '{ print int($1 * 1000 + 0.5) }' "$1"; }
cpu_ms() { awk '{ print int(($2 + $3) * 1000 + 0.5) }' "$1"; }
