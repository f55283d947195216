#!/usr/bin/env bash
# Builds everything, starts the device emulator on 127.0.0.1 and opens the
# remote panel on it. Without a display it runs the emulator with a short
# demo of the library instead. Usage: scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/default

echo "run: building (this takes a minute on a fresh checkout)"
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

sim="$build/sim/tavosim"
if [ ! -x "$sim" ]; then
  echo "run: the emulator was not built ($sim missing); check the build output above" >&2
  exit 1
fi
"$sim" --address 127.0.0.1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true' EXIT
sleep 0.5

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/panel/tavopanel" ]; then
  echo "run: opening the remote panel; press Start to connect to 127.0.0.1"
  "$build/panel/tavopanel"
else
  echo "run: no display found; running the library demo against the emulator instead"
  for demo in "$build"/examples/*_demo "$build"/tools/tavoreset; do
    [ -x "$demo" ] || continue
    case "$demo" in
      */tavoreset) echo "run: $demo 127.0.0.1"; "$demo" 127.0.0.1 ;;
      *) echo "run: $demo 127.0.0.1"; "$demo" 127.0.0.1 ;;
    esac
  done
fi
