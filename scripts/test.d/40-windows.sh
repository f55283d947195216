#!/usr/bin/env bash
# The Windows build: cross-compiles tavolink.dll, tavoreset.exe, tavopanel.exe
# and the wine test programs with mingw-w64 into build/mingw, checks the DLL's
# export table and the programs' imports, and runs the programs under wine
# (private prefix build/mingw/wineprefix; the panel on an Xvfb display of its
# own) against the native emulated devices that the default preset builds.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs="${TAVO_JOBS:-$(nproc)}"
for device in build/default/tests/windows/device/tavo_wine_device \
              build/default/tests/windows/device/tavo_panel_device; do
  if [ ! -x "$device" ]; then
    echo "40-windows: $device is missing; build the default preset first" \
         "(cmake --preset default && cmake --build --preset default)" >&2
    exit 1
  fi
done
for tool in x86_64-w64-mingw32-g++-posix wine Xvfb; do
  command -v "$tool" >/dev/null || {
    echo "40-windows: $tool is not installed; run scripts/install-deps.sh" >&2
    exit 1
  }
done

start=$SECONDS
export WINEPREFIX="$PWD/build/mingw/wineprefix"
# wine's server for the private prefix goes with this script.
trap 'timeout 30 wineserver -k >/dev/null 2>&1 || true' EXIT

echo "-- mingw: configure and build (tavolink.dll, tavoreset.exe, tavopanel.exe, the wine test programs)"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"
echo "-- mingw: export table, and the programs under wine"
ctest --test-dir build/mingw --output-on-failure --no-tests=error --timeout 300 -j "$jobs"
echo "-- mingw: done in $((SECONDS - start)) s"
