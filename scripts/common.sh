# Shared by the project's scripts: build folders, the Wine prefix and the build steps.
# Source it; it defines functions and changes no state by itself.

VM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VM_BUILD=${VM_BUILD:-$VM_ROOT/build}
VM_JOBS=${VM_JOBS:-$(nproc)}

# A Wine prefix of the project's own, so tests never depend on the user's ~/.wine.
vm_wine_env() {
  export WINEPREFIX=${WINEPREFIX:-$VM_BUILD/wineprefix}
  export WINEARCH=win32
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w
  fi
}

# vm_configure DIR [cmake args...]: configures once, then only rebuilds.
vm_configure() {
  local dir=$1; shift
  cmake -S "$VM_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}

vm_build() { cmake --build "$1" -j "$VM_JOBS"; }

vm_configure_win32() {
  vm_configure "$VM_BUILD/win32" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$VM_ROOT/cmake/mingw-i686.cmake"
}
