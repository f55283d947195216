#!/usr/bin/env bash
# Runs one wine test of the Windows build (CTest calls it; see CMakeLists.txt):
#   run_wine.sh prefix              make the private wine prefix
#   run_wine.sh library <exe>       the library's test program against the device
#   run_wine.sh platform <exe>      the platform services' test program
#   run_wine.sh tavoreset <exe>     tavoreset.exe against the device
#   run_wine.sh panel <tavopanel.exe> <tavopanel_wine_test.exe>
#                                   the Windows panel on a private Xvfb display
#   run_wine.sh pixels <tavopanel.exe>
#                                   its LCD view against the Qt panel's, pixel by pixel
#   run_wine.sh bench <exe> [--smoke]
#                                   the LcdView repaint figure (not a test)
# Environment: WINEPREFIX (private prefix), TAVO_WINE_DEVICE (the native
# tavo_wine_device), TAVO_PANEL_DEVICE (the native tavo_panel_device),
# TAVO_QT_PANEL and TAVO_LCD_COMPARE (the native Qt tavopanel and
# tavo_lcd_compare), TAVO_DLL_DIR (where tavolink.dll is), TAVO_RUN_DIR
# (scratch space). Every wine call is bounded by `timeout`; the device helper
# ends itself after 120 s at the latest.
set -euo pipefail

: "${WINEPREFIX:?set WINEPREFIX to a private wine prefix}"
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all
# No Mono and no Gecko: nothing may be downloaded.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPATH="${TAVO_DLL_DIR:-}"

fail() { echo "run_wine: $*" >&2; exit 1; }

run_dir="${TAVO_RUN_DIR:-$(dirname "$WINEPREFIX")}/wine-$1"
mkdir -p "$run_dir"

# wine's own server outlives the program that started it: it must not hold
# this script's output open (CTest waits for that), so it is started here,
# detached, and kept 30 s after its last client.
start_wineserver() {
  command -v wine >/dev/null && command -v wineserver >/dev/null ||
    fail "wine is not installed; run scripts/install-deps.sh"
  mkdir -p "$WINEPREFIX"
  # Status 2: a server for this prefix runs already.
  timeout 30 wineserver -p30 </dev/null >/dev/null 2>&1 || [ $? -eq 2 ] ||
    fail "wineserver did not start for $WINEPREFIX"
}

device_pid=""
stop_device() {
  if [ -n "$device_pid" ]; then
    kill "$device_pid" 2>/dev/null || true
    wait "$device_pid" 2>/dev/null || true
  fi
}

# Starts the emulated device; sets device and unused (an address with nothing on it).
start_device() {
  [ -x "${TAVO_WINE_DEVICE:-}" ] ||
    fail "no device helper at '${TAVO_WINE_DEVICE:-}'; build the default preset first"
  device_log="$run_dir/device.log"
  : >"$device_log"
  "$TAVO_WINE_DEVICE" 120 >"$device_log" 2>&1 </dev/null &
  device_pid=$!
  wait_for_line '^unused ' 10 || fail "the device helper did not start: $(cat "$device_log")"
  device=$(sed -n 's/^device //p' "$device_log")
  unused=$(sed -n 's/^unused //p' "$device_log")
  echo "device on $device, nothing on $unused"
}

# A virtual X server of this run's own: the display number comes from the
# PID, and the next free one is taken if a parallel run holds it.
xvfb_pid=""
start_xvfb() {
  command -v Xvfb >/dev/null || fail "Xvfb is not installed; run scripts/install-deps.sh"
  local n=$((200 + $$ % 5000)) tries
  for tries in $(seq 1 50); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$run_dir/xvfb.log" 2>&1 </dev/null &
      xvfb_pid=$!
      local deadline=$((SECONDS + 10))
      until [ -e "/tmp/.X11-unix/X$n" ]; do
        kill -0 "$xvfb_pid" 2>/dev/null || break
        [ "$SECONDS" -lt "$deadline" ] || fail "Xvfb :$n did not start: $(cat "$run_dir/xvfb.log")"
        sleep 0.05
      done
      if kill -0 "$xvfb_pid" 2>/dev/null; then
        export DISPLAY=":$n"
        echo "Xvfb on $DISPLAY"
        return
      fi
    fi
    n=$((n + 1))
  done
  fail "found no free X display number for Xvfb"
}

stop_all() {
  stop_device
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
}
trap stop_all EXIT

# Starts the panel's devices; sets device, lost, crafted and unused.
start_panel_device() {
  [ -x "${TAVO_PANEL_DEVICE:-}" ] ||
    fail "no panel device helper at '${TAVO_PANEL_DEVICE:-}'; build the default preset first"
  device_log="$run_dir/device.log"
  : >"$device_log"
  "$TAVO_PANEL_DEVICE" 150 >"$device_log" 2>&1 </dev/null &
  device_pid=$!
  wait_for_line '^unused ' 10 || fail "the panel device helper did not start: $(cat "$device_log")"
  for name in device lost crafted unused; do
    printf -v "$name" '%s' "$(sed -n "s/^$name //p" "$device_log")"
  done
  echo "devices: $device (emulated), $lost (lost after a few polls), $crafted (crafted records); nothing on $unused"
}

# count_polls CLIENT: the LCD polls that the device's client CLIENT made so far.
count_polls() { grep -c "^request device $1 1565 " "$device_log" || true; }

panel_cases() {
  local panel=$1 test=$2 polls=31 stats keys_sent keys_seen
  # The programs run on a wine desktop of their own, which takes this run's
  # display whatever a wine process of the prefix started before.
  local desktop="/desktop=tavopanel-$$,1024x768"
  wine_run paneltest 180 explorer "$desktop" "$test" "$(winepath -w "$panel")" \
    "$device" "$lost" "$crafted" "$unused"
  cat "$run_dir/paneltest.out"
  [ ! -s "$run_dir/paneltest.err" ] || { echo "standard error:"; cat "$run_dir/paneltest.err"; }
  # The desktop's exit status is not the program's: its closing line is.
  grep -q '^[0-9]* passed, 0 failed$' "$run_dir/paneltest.out" ||
    fail "the panel's test program failed (exit status $status)"

  # tavopanel.exe itself came first, as the device's client 0: it connected
  # to the address it was given and polled with its 100 ms window timer.
  [ "$(count_polls 0)" -ge "$polls" ] ||
    fail "tavopanel.exe made $(count_polls 0) LCD polls of $device, expected $polls or more"
  stats=$(grep "^request device 0 1565 " "$device_log" | head -"$polls" | awk '
    NR > 1 { d = $5 - last; n++; sum += d; sq += d * d; if (min == "" || d < min) min = d; if (d > max) max = d }
    { last = $5 }
    END { mean = sum / n; sd = sqrt(sq / n - mean * mean); printf "%d %.1f %.1f %d %d\n", n, mean, sd, min, max }')
  read -r n mean sd min max <<<"$stats"
  echo "ok: tavopanel.exe polls $device: $n intervals, mean $mean ms, spread (sd) $sd ms, min $min ms, max $max ms"
  # Loose bounds, for a loaded machine: they catch a wrong period or a busy loop.
  awk -v m="$mean" -v lo="$min" 'BEGIN { exit !(m >= 80 && m <= 200 && lo >= 10) }' ||
    fail "tavopanel.exe polls every $mean ms on average (shortest $min ms), expected 100 ms"

  # The key codes that reached the device, in order (TavoKeyCmd, first
  # payload byte), are those the test program clicked.
  keys_sent=$(sed -n 's/^sent-keys //p' "$run_dir/paneltest.out")
  keys_seen=$(awk '$1 == "request" && $2 == "device" && $4 == 1538 { print substr($6, 1, 2) }' \
    "$device_log" | while read -r hex; do printf '%d ' "$((16#$hex))"; done | sed 's/ $//')
  [ -n "$keys_sent" ] && [ "$keys_seen" = "$keys_sent" ] ||
    fail "the device received the keys '$keys_seen', the panel was clicked for '$keys_sent'"
  echo "ok: the device received the key codes $keys_seen"
}

# Both panels draw the same table of records with --render-lcd; the
# comparison leaves out the text boxes only.
pixels_case() {
  local panel=$1 names qt=() win=() name
  for tool in "${TAVO_QT_PANEL:-}" "${TAVO_LCD_COMPARE:-}"; do
    [ -x "$tool" ] || fail "no native program at '$tool'; build the default preset first"
  done
  rm -f "$run_dir"/*.rec "$run_dir"/*.bmp
  names=$("$TAVO_LCD_COMPARE" write "$run_dir") || fail "could not write the records"
  for name in $names; do
    qt+=("$run_dir/$name.rec" "$run_dir/$name.qt.bmp")
    win+=("$name.rec" "$name.win.bmp")
  done
  QT_QPA_PLATFORM=offscreen timeout 60 "$TAVO_QT_PANEL" --render-lcd "${qt[@]}" \
    >"$run_dir/qt.out" 2>&1 || fail "the Qt panel did not draw the records: $(cat "$run_dir/qt.out")"
  # Relative names, so that no path needs translating for wine.
  (cd "$run_dir" && wine_run render 60 "$panel" --render-lcd "${win[@]}" &&
    [ "$status" -eq 0 ]) || fail "tavopanel.exe did not draw the records: $(cat "$run_dir/render.err")"
  "$TAVO_LCD_COMPARE" compare "$run_dir" || fail "the two LCD views differ outside the text boxes"
}

# wait_for_line REGEX SECONDS: true once the device log has a matching line.
wait_for_line() {
  local deadline=$((SECONDS + $2))
  until grep -q -- "$1" "$device_log"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    kill -0 "$device_pid" 2>/dev/null || return 1
    sleep 0.05
  done
}

# wine_run NAME SECONDS EXE ARGS...: runs EXE, leaving NAME.out, NAME.err
# and the exit status in $status.
wine_run() {
  local name=$1 seconds=$2
  shift 2
  status=0
  timeout "$seconds" wine "$@" >"$run_dir/$name.out" 2>"$run_dir/$name.err" </dev/null || status=$?
  [ "$status" -ne 124 ] || fail "$name: wine did not finish within $seconds s"
  # The Windows C runtime writes text with CR LF line ends.
  sed -i 's/\r$//' "$run_dir/$name.out" "$run_dir/$name.err"
}

# expect NAME STATUS STDERR: the run NAME ended with STATUS, printed nothing
# on standard output and exactly STDERR on standard error.
expect() {
  local name=$1 want_status=$2 want_err=$3
  [ "$status" -eq "$want_status" ] || fail "$name: exit status $status, expected $want_status"
  [ ! -s "$run_dir/$name.out" ] || fail "$name: printed on standard output: $(cat "$run_dir/$name.out")"
  [ "$(cat "$run_dir/$name.err"; echo x)" = "$want_err"x ] ||
    fail "$name: standard error was '$(cat "$run_dir/$name.err")', expected '$want_err'"
  echo "ok: $name"
}

tavoreset_cases() {
  local exe=$1 usage_rest
  # The first usage line names the program as it was invoked.
  usage_rest=$'Where \'hostname\' is the hostname of the Tavo device, \nor the IP-address of the Tavo device\n'
  for args in "" "a b"; do
    # shellcheck disable=SC2086 # the words are the arguments
    wine_run usage 60 "$exe" $args
    [ "$status" -eq 1 ] || fail "usage ($args): exit status $status, expected 1"
    head -1 "$run_dir/usage.err" | grep -q '^Usage: .*tavoreset\(\.exe\)\? hostname$' &&
      [ "$(sed 1d "$run_dir/usage.err"; echo x)" = "${usage_rest}x" ] ||
      fail "usage ($args): standard error was '$(cat "$run_dir/usage.err")'"
    echo "ok: usage with ${args:-no} arguments"
  done
  wine_run unresolvable 60 "$exe" no-such-device.invalid
  expect unresolvable 1 $'\nError a0000002 in line 31, exiting\n'
  wine_run unreachable 60 "$exe" "$unused"
  expect unreachable 1 $'\nError a0000004 in line 33, exiting\n'
  wine_run reset 60 "$exe" "$device"
  expect reset 0 ""
  wait_for_line '^reset accepted$' 5 || fail "reset: the device saw no reset with the right key"
  echo "ok: the device restarts"
}

case "${1:-}" in
prefix)
  start_wineserver
  echo "making the wine prefix $WINEPREFIX (once)"
  timeout 240 wineboot -i >"$run_dir/wineboot.log" 2>&1 ||
    fail "wineboot failed: $(tail -5 "$run_dir/wineboot.log")"
  # wine's own faces (Tahoma for "MS Shell Dlg", from fonts-wine) go into the
  # prefix, where GDI finds them; without them the dialog units would come
  # from whatever face stands in.
  fonts=/usr/share/wine/fonts
  [ -e "$fonts/tahoma.ttf" ] || fail "$fonts/tahoma.ttf is missing; run scripts/install-deps.sh (fonts-wine)"
  cp "$fonts"/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  ;;
library)
  start_wineserver
  start_device
  wine_run library 150 "$2" "$device" "$unused"
  cat "$run_dir/library.out"
  [ ! -s "$run_dir/library.err" ] || { echo "standard error:"; cat "$run_dir/library.err"; }
  [ "$status" -eq 0 ] || fail "the library's test program failed (exit status $status)"
  wait_for_line '^reset accepted$' 5 || fail "the device saw no reset with the right key"
  ;;
platform)
  start_wineserver
  start_device
  wine_run platform 60 "$2" "$device"
  cat "$run_dir/platform.out"
  [ ! -s "$run_dir/platform.err" ] || { echo "standard error:"; cat "$run_dir/platform.err"; }
  [ "$status" -eq 0 ] || fail "the platform test program failed (exit status $status)"
  ;;
tavoreset)
  start_wineserver
  start_device
  tavoreset_cases "$2"
  ;;
panel)
  start_wineserver
  start_xvfb
  start_panel_device
  panel_cases "$2" "$3"
  ;;
bench)
  start_wineserver
  start_xvfb
  wine_run bench 120 explorer "/desktop=tavopanel-bench-$$,640x480" "$2" "${3:-}"
  cat "$run_dir/bench.out"
  [ ! -s "$run_dir/bench.err" ] || { cat "$run_dir/bench.err"; fail "the repaint benchmark failed"; }
  grep -q "^LcdView repaint under wine" "$run_dir/bench.out" || fail "the repaint benchmark printed no figure"
  ;;
pixels)
  start_wineserver
  pixels_case "$2"
  ;;
*)
  fail "usage: $0 prefix | library <exe> | platform <exe> | tavoreset <exe> | panel <exe> <test exe> | pixels <exe>"
  ;;
esac
