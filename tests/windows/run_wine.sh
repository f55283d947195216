#!/usr/bin/env bash
# Runs one wine test of the Windows build (CTest calls it; see CMakeLists.txt):
#   run_wine.sh prefix              make the private wine prefix
#   run_wine.sh library <exe>       the library's test program against the device
#   run_wine.sh platform <exe>      the platform services' test program
#   run_wine.sh tavoreset <exe>     tavoreset.exe against the device
# Environment: WINEPREFIX (private prefix), TAVO_WINE_DEVICE (the native
# tavo_wine_device), TAVO_DLL_DIR (where tavolink.dll is), TAVO_RUN_DIR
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
trap stop_device EXIT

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
*)
  fail "usage: $0 prefix | library <exe> | platform <exe> | tavoreset <exe>"
  ;;
esac
