#!/usr/bin/env bash
# Finding moved files over one tree of 10,000 small and 100 large files: natively beside
# `find -type f | xargs -P 2 md5sum` (timed inside the native benchmark, median of the rounds), then
# under Wine, where md5sum is timed here just before each round and its seconds handed in.
# usage: bench/moved/run.sh [NATIVE_BUILD] [WIN32_BUILD] [ROUNDS] [FILES]
set -euo pipefail
. "$(dirname "$0")/../../scripts/common.sh"
native=$(realpath "${1:-$VM_BUILD/native}")
win32=$(realpath "${2:-$VM_BUILD/win32}")
rounds=${3:-3}
files=${4:-10000}

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
"$native/bench/moved/moved_bench" make "$tree" "$files"
# Everyone reads from the page cache.
find "$tree" -type f -exec cat {} + > /dev/null

echo "== native"
"$native/bench/moved/moved_bench" run "$tree" "$rounds"

TIMEFORMAT=%R
seconds() { { time "$@" > /dev/null; } 2>&1; }
vm_wine_env
wine_tree=$(winepath -w "$tree")
echo "== Wine"
ratios=()
for round in $(seq "$rounds"); do
  anchor=$(seconds bash -c "cd '$tree' && find . -type f | xargs -P 2 md5sum")
  line=$(wine "$win32/bench/moved/moved_wine_bench.exe" "$wine_tree" "$anchor" 2>/dev/null | tr -d '\r')
  echo "round $round: $line"
  ratios+=("${line##*= }")
done
printf '%s\n' "${ratios[@]}" | sort -g | awk '{ r[NR] = $1 } END { printf "Wine: median ours / md5sum over %d rounds = %s\n", NR, r[int((NR + 1) / 2)] }'
