#!/usr/bin/env bash
# Builds the record store benchmarks natively and for Windows, runs them and prints their figures.
#   bench/store/run.sh [--records N] [--native | --wine] [--keep] [--engines "NAME ..."]
# Each phase runs in a process of its own, so the memory measured after an open is the open's alone.
# Last come a full tag search and a tag ranking over the same table (full_scan_bench).
# --engines limits the native engines (by default vellumark, vellumark-aes, sqlite and
# sqlite-cache256m, with sqlite-noindex in the bulk phase), for runs too large for every SQLite set-up.
# The tables (about 600 MB for a million records) go to build/bench-data and are removed afterwards
# unless --keep is given.
set -euo pipefail
. "$(dirname "$0")/../../scripts/common.sh"

records=1000000
run_native=1
run_wine=1
keep=0
engines=""
while [ $# -gt 0 ]; do
  case $1 in
    --records) records=$2; shift ;;
    --native) run_wine=0 ;;
    --wine) run_native=0 ;;
    --keep) keep=1 ;;
    --engines) engines=$2; shift ;;
    *) echo "usage: $0 [--records N] [--native | --wine] [--keep] [--engines \"NAME ...\"]" >&2; exit 2 ;;
  esac
  shift
done

bash "$VM_ROOT/scripts/setup.sh"
data_root=$VM_BUILD/bench-data
cleanup() { [ "$keep" = 1 ] || rm -rf "$data_root"; }
trap cleanup EXIT

# Prints a command before running it, so every figure comes with the command that produced it.
show() { echo "+ $*"; "$@"; }

# run_phases "ENGINES" LAUNCHER...: the bulk append, then one open per engine in a fresh process.
run_phases() {
  local engines=$1; shift
  local only=()
  if [ -n "$chosen" ]; then
    for engine in $engines; do only+=(--engine "$engine"); done
  fi
  show "$@" --records "$records" "${only[@]}" bulk
  for engine in $engines; do
    show "$@" --records "$records" --engine "$engine" open
  done
}

if [ "$run_native" = 1 ]; then
  echo "== native"
  build=$VM_BUILD/bench-native
  vm_configure "$build" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" -j "$VM_JOBS" --target store_bench store_gbench full_scan_bench
  mkdir -p "$data_root/native"
  chosen=$engines
  native_engines=${engines:-vellumark vellumark-aes sqlite sqlite-cache256m}
  run_phases "$native_engines" "$build/bench/store/store_bench" --dir "$data_root/native"
  if [ -n "$chosen" ]; then
    only=()
    for engine in $native_engines; do only+=(--engine "$engine"); done
    show "$build/bench/store/store_bench" --dir "$data_root/native" --records "$records" "${only[@]}" find write
  elif [ -x "$build/bench/store/store_gbench" ]; then
    show "$build/bench/store/store_gbench" --dir="$data_root/native" --records="$records"
  else
    show "$build/bench/store/store_bench" --dir "$data_root/native" --records "$records" find write
  fi
  show "$build/bench/store/full_scan_bench" --dir "$data_root/native"
fi

if [ "$run_wine" = 1 ]; then
  echo "== Windows build under Wine"
  build=$VM_BUILD/bench-win32
  vm_configure "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$VM_ROOT/cmake/mingw-i686.cmake"
  cmake --build "$build" -j "$VM_JOBS" --target store_bench full_scan_bench
  vm_wine_env
  mkdir -p "$data_root/wine"
  # Wine runs the program with the data folder as its working directory: a relative path needs no
  # translation to a drive letter.
  cd "$data_root/wine"
  # Debian has no SQLite for mingw, so the Windows build measures our store alone.
  chosen=""
  run_phases "vellumark vellumark-aes" wine "$build/bench/store/store_bench.exe" --dir .
  show wine "$build/bench/store/store_bench.exe" --dir . --records "$records" find write
  show wine "$build/bench/store/full_scan_bench.exe" --dir .
fi
