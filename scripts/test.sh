#!/usr/bin/env bash
# Builds and runs every test: native, sanitizers, a bounded fuzz smoke, and the Windows build under Wine.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bash "$VM_ROOT/scripts/setup.sh"

fuzz_seconds=${VM_FUZZ_SECONDS:-20}

echo "== native"
vm_configure "$VM_BUILD/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo
vm_build "$VM_BUILD/native"
ctest --test-dir "$VM_BUILD/native" --output-on-failure -j "$VM_JOBS"

echo "== address and undefined-behaviour sanitizers"
vm_configure "$VM_BUILD/asan" -DCMAKE_BUILD_TYPE=Debug -DVM_SANITIZE=ON -DVM_BENCH=OFF
vm_build "$VM_BUILD/asan"
ctest --test-dir "$VM_BUILD/asan" --output-on-failure -j "$VM_JOBS"

echo "== thread sanitizer"
vm_configure "$VM_BUILD/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVM_TSAN=ON -DVM_BENCH=OFF
vm_build "$VM_BUILD/tsan"
ctest --test-dir "$VM_BUILD/tsan" --output-on-failure -j "$VM_JOBS" -L threads

echo "== fuzz smoke (${fuzz_seconds}s a target)"
vm_configure "$VM_BUILD/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVM_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
vm_build "$VM_BUILD/fuzz"
for target in "$VM_BUILD"/fuzz/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  corpus="$VM_BUILD/fuzz/corpus/$(basename "$target")"
  artifacts="$VM_BUILD/fuzz/artifacts/$(basename "$target")/"
  mkdir -p "$corpus" "$artifacts"
  "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -artifact_prefix="$artifacts" "$corpus" 2>&1 |
    tail -n 3
done

echo "== Windows build under Wine"
vm_configure_win32
vm_build "$VM_BUILD/win32"
vm_wine_env
# Window tests need a display: a virtual one of our own, whatever DISPLAY says. Wine's own services
# (explorer, services.exe) are started first with their output closed: started by a test, they
# would inherit its output pipe and keep ctest waiting for them after the test has ended.
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  wineserver -p
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1
  status=0
  ctest --test-dir "$1" --output-on-failure -j 2 || status=$?
  wineserver -k || true
  exit $status' _ "$VM_BUILD/win32"
