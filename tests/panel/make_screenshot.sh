#!/usr/bin/env bash
# Builds panel_screenshot and takes docs/panel.png under a virtual X server:
# the panel connected to the in-process device emulator.
# Usage: tests/panel/make_screenshot.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/default}"
if ! command -v xvfb-run >/dev/null; then
  echo "make_screenshot: xvfb-run is missing; run scripts/install-deps.sh" >&2
  exit 1
fi
echo "make_screenshot: building panel_screenshot in $build"
cmake --build "$build" --target panel_screenshot
echo "make_screenshot: taking the picture under Xvfb"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 800x600x24" \
  "$build/tests/panel/panel_screenshot" "$root/docs/panel.png"
