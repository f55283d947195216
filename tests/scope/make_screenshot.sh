#!/usr/bin/env bash
# Builds scope_screenshot and takes docs/scope.png under a virtual X server:
# tavoscope streaming from the in-process device emulator.
# Usage: tests/scope/make_screenshot.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/default}"
if ! command -v xvfb-run >/dev/null; then
  echo "make_screenshot: xvfb-run is missing; run scripts/install-deps.sh" >&2
  exit 1
fi
echo "make_screenshot: building scope_screenshot in $build"
cmake --build "$build" --target scope_screenshot
echo "make_screenshot: taking the picture under Xvfb"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build/tests/scope/scope_screenshot" "$root/docs/scope.png"
