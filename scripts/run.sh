#!/usr/bin/env bash
# Builds the Windows program and starts it under Wine.
#   scripts/run.sh                    opens the window on $DISPLAY (a virtual display when there is none)
#   scripts/run.sh --screenshot F.png starts it on a virtual display and writes a picture of the screen
set -euo pipefail
. "$(dirname "$0")/common.sh"
bash "$VM_ROOT/scripts/setup.sh"
vm_configure_win32
vm_build "$VM_BUILD/win32"
vm_wine_env
exe="$VM_BUILD/win32/app/vellumark.exe"

if [ "${1:-}" = "--screenshot" ]; then
  out=$(realpath -m "${2:-vellumark.png}")
  settle=${VM_SCREENSHOT_SECONDS:-8}
  # Wine's own desktop window draws the frame and title bar that a bare X server would leave out.
  # The picture is cropped to that desktop.
  xvfb-run -a -s "-screen 0 1400x800x24" bash -c '
    wine explorer /desktop=Vellumark,1300x680 "$1" & program=$!
    sleep "$3"
    import -window root -crop 1300x680+0+0 +repage "$2"
    kill $program 2>/dev/null || true
    wineserver -k || true' _ "$exe" "$out" "$settle"
  echo "wrote $out"
  exit 0
fi

if [ -z "${DISPLAY:-}" ]; then
  echo "No DISPLAY: starting the program on a virtual display (use --screenshot to see it)."
  exec xvfb-run -a -s "-screen 0 1400x800x24" wine "$exe"
fi
exec wine "$exe"
