#!/usr/bin/env bash
# Builds the Windows program and starts it under Wine.
#   scripts/run.sh                    opens the window on $DISPLAY (a virtual display when there is none)
#   scripts/run.sh --screenshot F.png starts it on a virtual display and writes a picture of the screen
#   scripts/run.sh --skin N ...       first stores skin N (0 the default look, 1 中国红, 2 win7蓝,
#                                     3 时尚黑) in the program's settings, so it starts with that skin
set -euo pipefail
. "$(dirname "$0")/common.sh"

screenshot=""
skin=""
while [ $# -gt 0 ]; do
  case $1 in
    --screenshot) screenshot=${2:-vellumark.png}; shift 2 || shift ;;
    --skin) skin=${2:?--skin needs a number}; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

bash "$VM_ROOT/scripts/setup.sh"
vm_configure_win32
vm_build "$VM_BUILD/win32"
vm_wine_env
# The build names the program to start: the program itself, or, in a build that cannot yet map the
# engine it carries, its twin that loads the built engine for a look at the skins.
program=$(cat "$VM_BUILD/win32/app/run_program.txt" 2>/dev/null || echo vellumark.exe)
exe="$VM_BUILD/win32/app/$program"

if [ -n "$skin" ]; then
  # Section "皮肤", key "皮肤", in code page 936 like the rest of the settings file; other keys stay.
  ini="$(dirname "$exe")/config.ini"
  touch "$ini"
  LC_ALL=C sed -i '/^\[\xc6\xa4\xb7\xf4\]/d; /^\xc6\xa4\xb7\xf4=/d' "$ini"
  printf '[\xc6\xa4\xb7\xf4]\r\n\xc6\xa4\xb7\xf4=%s\r\n' "$skin" >> "$ini"
fi

if [ -n "$screenshot" ]; then
  out=$(realpath -m "$screenshot")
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
