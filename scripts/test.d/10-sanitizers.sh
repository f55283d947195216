#!/usr/bin/env bash
# The library, emulator and tool tests under ASan+UBSan (with the checks that
# "undefined" leaves out: float-cast-overflow, float-divide-by-zero,
# bounds-strict) and under TSan.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs="${TAVO_JOBS:-$(nproc)}"
for preset in asan tsan; do
  echo "-- $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "-- $preset: tests"
  ctest --preset "$preset" -j "$jobs"
done
