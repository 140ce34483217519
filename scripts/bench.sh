#!/usr/bin/env bash
# Builds both builds in Release and runs every benchmark, printing each command before its figures.
#   scripts/bench.sh [store|scale|fingerprint|search|startup|tree|pbkdf2|filetags|tagging|results|ranking|maintenance|moved|loader|skin|dupes|cli ...]
#   (default: all of them)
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
[ ${#suites[@]} -gt 0 ] || suites=(store scale fingerprint search startup tree pbkdf2 filetags tagging results ranking maintenance moved loader skin dupes cli)
for suite in "${suites[@]}"; do
  echo "== $suite"
  case $suite in
    store) show bash "$VM_ROOT/bench/store/run.sh" ;;
    # Ten million records, natively and under Wine; of SQLite only the set-up with a large cache,
    # since the others take many minutes to fill their indexes at this size.
    scale) show bash "$VM_ROOT/bench/store/run.sh" --records 10000000 --engines "vellumark vellumark-aes sqlite-cache256m" ;;
    fingerprint) show bash "$VM_ROOT/bench/fingerprint/run.sh" "$native" "$win32" 3 ;;
    search) show bash "$VM_ROOT/bench/search/run.sh" ;;
    startup) show on_display wine "$win32/bench/app/app_startup_bench.exe" 1000000 5 ;;
    tree) show on_display wine "$win32/bench/tree/tree_bench.exe" 10000 5 ;;
    results) show on_display wine "$win32/bench/results/results_bench.exe" 1000000 1000 3 ;;
    pbkdf2)
      show "$native/bench/crypto/bench_pbkdf2"
      show wine "$win32/bench/crypto/bench_pbkdf2.exe" ;;
    filetags)
      data=$VM_BUILD/bench-data/filetags
      mkdir -p "$data"
      show "$native/bench/store/file_tags_bench" --dir "$data"
      # Under Wine the table lies in the working directory, so its path needs no drive letter.
      (cd "$data" && show wine "$win32/bench/store/file_tags_bench.exe" --dir .) ;;
    tagging) show on_display wine "$win32/bench/tagging/tagging_bench.exe" 1000000 1000 3 ;;
    moved) show bash "$VM_ROOT/bench/moved/run.sh" "$native" "$win32" 3 10000 ;;
    maintenance)
      # The export beside the sqlite3 tool natively, then the export and the encryption of both tables
      # in the real window under Wine.
      show "$native/bench/maintenance/export_bench" --records 1000000 --runs 5 --dir "$VM_BUILD/bench-data/export"
      show on_display wine "$win32/bench/maintenance/maintenance_window_bench.exe" 1000000 3 ;;
    skin) show on_display wine "$win32/bench/skin/skin_bench.exe" 20 ;;
    ranking)
      data=$VM_BUILD/bench-data/ranking
      mkdir -p "$data"
      for tags in 10000 100000; do
        show "$native/bench/ranking/ranking_core_bench" --dir "$data" --tags $tags --records 1000000 --runs 3
        show on_display wine "$win32/bench/ranking/ranking_window_bench.exe" $tags 1000000 3
      done ;;
    # Groups of identical files over 20,000 files beside fdupes and jdupes, natively.
    dupes) show "$native/bench/dupes/dupes_bench" --files 20000 --runs 3 ;;
    loader) show wine "$win32/bench/loader/loader_bench.exe" ;;
    # The command-line tool: its files query beside a grep chain (the last part of the search
    # benchmark), its duplicate groups beside fdupes and jdupes, and `tags FILE` from start to exit
    # on a 1,000,000-record table under Wine.
    cli)
      show bash "$VM_ROOT/bench/search/run.sh" --native
      show "$native/bench/dupes/dupes_bench" --files 20000 --runs 3
      show wine "$win32/bench/cli/cli_startup_bench.exe" 1000000 5 ;;
    *) echo "unknown benchmark: $suite" >&2; exit 2 ;;
  esac
done
