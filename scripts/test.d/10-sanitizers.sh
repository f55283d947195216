#!/usr/bin/env bash
# The library, emulator and tool tests under ASan+UBSan (with the checks that
# "undefined" leaves out: float-cast-overflow, float-divide-by-zero,
# bounds-strict) and under TSan. The TSan run leaves out
# Tavoctl.CtrlCEndsEveryCommandWithStatus130 (CMakePresets.json): under TSan,
# with several test processes at once, the interrupted tavoctl sometimes went
# on until the test's deadline; not yet understood, and the test runs in the
# default and ASan builds. It also leaves out
# Receiver.UdpMaxBytesIsTheLargestBacklogAndResets: the backlog is taken for
# every datagram on the socket, and under TSan's slower pace another test's
# emulator still streaming to a port the library has just handed out again
# can raise it between the test's two reads.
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
