#!/usr/bin/env bash
# Builds everything and opens the remote panel on a device: on the address
# given, or else on the device emulator, which it starts on 127.0.0.1. Once
# the panel is closed, the reset tool restarts the device. Without a display
# it runs a short demo of the library, tavoctl and the reset tool instead.
# Usage: scripts/run.sh [ADDRESS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/default

case "${1:-}" in
  -h|--help)
    echo "Usage: scripts/run.sh [ADDRESS]"
    echo "Builds the project and opens the remote panel on the device at ADDRESS (a host name or"
    echo "IPv4 address), or on the emulator started on 127.0.0.1 when no address is given. After"
    echo "the panel is closed the device is restarted with tavoreset."
    exit 0 ;;
esac
[ $# -le 1 ] || { echo "run: give at most one device address (scripts/run.sh --help)" >&2; exit 2; }
address="${1:-127.0.0.1}"

echo "run: building (a few minutes on a fresh checkout)"
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

log="$(mktemp)"
sim_pid=
cleanup() {
  [ -z "$sim_pid" ] || { kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true; }
  rm -f "$log"
}
trap cleanup EXIT
if [ $# -eq 0 ]; then
  sim="$build/sim/tavosim"
  [ -x "$sim" ] || { echo "run: the emulator was not built ($sim is missing); see the build output above" >&2; exit 1; }
  "$sim" --address "$address" >"$log" 2>&1 &
  sim_pid=$!
  # Wait (at most 10 s) until the emulator says that it listens.
  for _ in $(seq 100); do
    grep -q "listening" "$log" && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$log" >&2; echo "run: the emulator did not start (is $address:1050 in use?)" >&2; exit 1; }
    sleep 0.1
  done
  grep -q "listening" "$log" || { echo "run: the emulator did not start listening within 10 s" >&2; exit 1; }
  cat "$log"
else
  echo "run: using the device at $address"
fi

tavoctl="$build/tools/tavoctl/tavoctl"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/panel/tavopanel" ]; then
  echo "run: opening the remote panel on $address (close the window to stop)"
  "$build/panel/tavopanel" "$address" || echo "run: the panel ended with status $?"
  echo "run: panel closed; restarting the device with the reset tool"
  "$build/tools/tavoreset" "$address" && echo "reset sent"
  if [ -n "$sim_pid" ]; then
    # The emulator logs its restart; show it before it is stopped.
    for _ in $(seq 50); do grep -q "reset: listening again" "$log" && break; sleep 0.1; done
    tail -n 2 "$log"
  fi
else
  echo "run: no display found, so instead of the panel here is a short demo against $address"
  ex="$build/examples"
  echo; echo "== the positions of the three axes";  "$ex/positions_demo" "$address"
  echo; echo "== typing 12.5 on the keypad and ENTER, which presets the displayed axis to it"
  "$tavoctl" -d "$address" lcd | grep "^display:"
  "$tavoctl" -d "$address" key 1 2 point 5
  "$tavoctl" -d "$address" lcd | grep "^display:"
  "$tavoctl" -d "$address" key enter
  "$tavoctl" -d "$address" lcd | grep "^display:"
  csv="$(mktemp --suffix=.csv)"
  echo; echo "== streaming 50 samples at 100 Hz into $csv"
  "$ex/stream_csv_demo" "$address" "$csv" 50 100
  head -5 "$csv"; rm -f "$csv"
  echo; echo "== restarting the device";            "$build/tools/tavoreset" "$address" && echo "reset sent"
  echo; echo "run: demo finished"
fi
