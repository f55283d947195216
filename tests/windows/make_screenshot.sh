#!/usr/bin/env bash
# Takes docs/panel-wine.png: tavopanel.exe under wine on a virtual X server,
# connected to the emulated device. Needs the default and the mingw builds.
# Usage: tests/windows/make_screenshot.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
native="$root/build/default" mingw="$root/build/mingw"
out="$root/docs/panel-wine.png"
fail() { echo "make_screenshot: $*" >&2; exit 1; }
for f in "$native/tests/windows/device/tavo_panel_device" "$native/tests/windows/device/tavo_x_grab" \
         "$mingw/panel/win32/tavopanel.exe"; do
  [ -e "$f" ] || fail "$f is missing; build the default and the mingw presets first"
done
# A prefix of its own, so that ending its wine server ends nothing else.
export WINEPREFIX="$mingw/wineprefix-screenshot" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEPATH="$mingw/lib"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  timeout 30 wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  echo "make_screenshot: making the wine prefix $WINEPREFIX (once)"
  timeout 240 wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
fi
display=$((300 + $$ % 5000))
Xvfb ":$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display"
"$native/tests/windows/device/tavo_panel_device" 60 >"$work/device.log" 2>&1 &
pids+=($!)
wait_for() {  # wait_for COMMAND...: up to 30 s
  local deadline=$((SECONDS + 30))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
wait_for grep -q '^device ' "$work/device.log" || fail "the device did not start"
device=$(sed -n 's/^device //p' "$work/device.log")
echo "make_screenshot: tavopanel.exe against $device on $DISPLAY"
wine explorer /desktop=tavopanel,620x302 "$mingw/panel/win32/tavopanel.exe" "$device" \
  >"$work/wine.log" 2>&1 &
pids+=($!)
polls() { [ "$(grep -c '^request device 0 1565 ' "$work/device.log")" -ge "$1" ]; }
wait_for polls 10 || fail "tavopanel.exe did not poll the device: $(cat "$work/wine.log")"
# The dialog fills the wine desktop, from its top left corner.
"$native/tests/windows/device/tavo_x_grab" "$out" 0 0 620 302
