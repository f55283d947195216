#!/usr/bin/env bash
# Builds everything, starts the device emulator on 127.0.0.1 and opens the
# remote panel on it; once the panel is closed, the reset tool restarts the
# device. Without a display it runs the emulator with a short demo of the
# library and the reset tool instead. Usage: scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/default
address=127.0.0.1

echo "run: building (a few minutes on a fresh checkout)"
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

sim="$build/sim/tavosim"
[ -x "$sim" ] || { echo "run: the emulator was not built ($sim is missing); see the build output above" >&2; exit 1; }

log="$(mktemp)"
"$sim" --address "$address" >"$log" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true; rm -f "$log"' EXIT
# Wait (at most 10 s) until the emulator says that it listens.
for _ in $(seq 100); do
  grep -q "listening" "$log" && break
  kill -0 "$sim_pid" 2>/dev/null || { cat "$log" >&2; echo "run: the emulator did not start (is $address:1050 in use?)" >&2; exit 1; }
  sleep 0.1
done
grep -q "listening" "$log" || { echo "run: the emulator did not start listening within 10 s" >&2; exit 1; }
cat "$log"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/panel/tavopanel" ]; then
  echo "run: opening the remote panel; press Start to connect to $address (close the window to stop)"
  "$build/panel/tavopanel" || echo "run: the panel ended with status $?"
  echo "run: panel closed; restarting the device with the reset tool"
  "$build/tools/tavoreset" "$address" && echo "reset sent"
  # The emulator logs its restart; show it before it is stopped.
  for _ in $(seq 50); do grep -q "reset: listening again" "$log" && break; sleep 0.1; done
  tail -n 2 "$log"
else
  echo "run: no display found, so instead of the panel here is a short demo of the library against the emulator"
  ex="$build/examples"
  echo; echo "== the positions of the three axes";  "$ex/positions_demo" "$address"
  echo; echo "== typing 12.5 on the keypad";        "$ex/panel_keys_demo" "$address" 12.5
  csv="$(mktemp --suffix=.csv)"
  echo; echo "== streaming 50 samples at 100 Hz into $csv"
  "$ex/stream_csv_demo" "$address" "$csv" 50 100
  head -5 "$csv"; rm -f "$csv"
  echo; echo "== restarting the device";            "$build/tools/tavoreset" "$address" && echo "reset sent"
  echo; echo "run: demo finished"
fi
