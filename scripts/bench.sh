#!/usr/bin/env bash
# Builds both builds in Release and runs every benchmark, printing each command before its figures.
#   scripts/bench.sh [store|fingerprint|search|startup|tree|pbkdf2 ...]   (default: all of them)
set -euo pipefail
. "$(dirname "$0")/common.sh"
bash "$VM_ROOT/scripts/setup.sh"

native=$VM_BUILD/bench-native
win32=$VM_BUILD/win32
vm_configure "$native" -DCMAKE_BUILD_TYPE=Release
vm_build "$native"
vm_configure_win32
vm_build "$win32"
vm_wine_env

show() { echo "\$ $*"; "$@"; }
# Window benchmarks need a display; the same virtual one as the tests.
on_display() { xvfb-run -a -s "-screen 0 1600x1000x24" "$@"; }

suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(store fingerprint search startup tree pbkdf2)
for suite in "${suites[@]}"; do
  echo "== $suite"
  case $suite in
    store) show bash "$VM_ROOT/bench/store/run.sh" ;;
    fingerprint) show bash "$VM_ROOT/bench/fingerprint/run.sh" "$native" "$win32" 3 ;;
    search) show bash "$VM_ROOT/bench/search/run.sh" ;;
    startup) show on_display wine "$win32/bench/app/app_startup_bench.exe" 1000000 5 ;;
    tree) show on_display wine "$win32/bench/tree/tree_bench.exe" 10000 5 ;;
    pbkdf2)
      show "$native/bench/crypto/bench_pbkdf2"
      show wine "$win32/bench/crypto/bench_pbkdf2.exe" ;;
    *) echo "unknown benchmark: $suite" >&2; exit 2 ;;
  esac
done
