#!/usr/bin/env bash
# The search by tags over a million file-tag records beside grep -F over the same texts, natively,
# and the search alone under Wine (Wine has no grep to race).
#   bench/search/run.sh [--records N] [--rounds R] [--native | --wine] [--keep]
# The table and the text file (about 120 MB for a million records) go to build/bench-data and are
# removed afterwards unless --keep is given.
set -euo pipefail
. "$(dirname "$0")/../../scripts/common.sh"

records=1000000
rounds=5
run_native=1
run_wine=1
keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --records) records=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --native) run_wine=0 ;;
    --wine) run_native=0 ;;
    --keep) keep=1 ;;
    *) echo "usage: $0 [--records N] [--rounds R] [--native | --wine] [--keep]" >&2; exit 2 ;;
  esac
  shift
done

data_root=$VM_BUILD/bench-data
cleanup() { [ "$keep" = 1 ] || rm -rf "$data_root/search" "$data_root/search-wine"; }
trap cleanup EXIT

# Prints a command before running it, so every figure comes with the command that produced it.
show() { echo "+ $*"; "$@"; }

if [ "$run_native" = 1 ]; then
  echo "== native"
  build=$VM_BUILD/bench-native
  vm_configure "$build" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" -j "$VM_JOBS" --target search_bench
  show "$build/bench/search/search_bench" --dir "$data_root/search" --records "$records" --rounds "$rounds"
fi

if [ "$run_wine" = 1 ]; then
  echo "== Windows build under Wine"
  build=$VM_BUILD/win32
  vm_configure_win32
  cmake --build "$build" -j "$VM_JOBS" --target search_bench
  vm_wine_env
  mkdir -p "$data_root/search-wine"
  # Wine runs the program with the data folder as its working directory: a relative path needs no
  # translation to a drive letter.
  cd "$data_root/search-wine"
  show wine "$build/bench/search/search_bench.exe" --dir . --records "$records" --rounds "$rounds" 2>/dev/null |
    tr -d '\r'
fi
