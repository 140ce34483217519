#!/usr/bin/env bash
# Fingerprint throughput beside md5sum's over one generated corpus, natively and under Wine, in the
# same run. md5sum is timed here on the Linux side and its seconds handed to both benchmarks.
# usage: bench/fingerprint/run.sh [NATIVE_BUILD] [WIN32_BUILD] [ROUNDS]   (default: build/native build/win32 3)
set -euo pipefail
. "$(dirname "$0")/../../scripts/common.sh"
native=$(realpath "${1:-$VM_BUILD/native}")
win32=$(realpath "${2:-$VM_BUILD/win32}")
rounds=${3:-3}
bench_native=$native/bench/fingerprint/fingerprint_bench
bench_win32=$win32/bench/fingerprint/fingerprint_bench.exe

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$bench_native" make "$corpus"
# Everyone reads from the page cache.
cat "$corpus"/small/* "$corpus"/large/* > /dev/null

TIMEFORMAT=%R
seconds() { { time "$@" > /dev/null; } 2>&1; }

# A Wine prefix of the benchmark's own, so its server does not also serve other programs' tests.
export WINEPREFIX=${WINEPREFIX:-$win32/fingerprint-bench-wineprefix}
vm_wine_env
wine_corpus=$(winepath -w "$corpus")
for round in $(seq "$rounds"); do
  small=$(seconds md5sum "$corpus"/small/*)
  large=$(seconds md5sum "$corpus"/large/*)
  echo "== round $round: native"
  "$bench_native" run "$corpus" "$small" "$large"
  echo "== round $round: Wine"
  wine "$bench_win32" run "$wine_corpus" "$small" "$large" 2>/dev/null | tr -d '\r'
done
