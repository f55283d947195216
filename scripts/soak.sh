#!/usr/bin/env bash
# The long soak: a million commands on four connections (reopened every
# 10000 commands) and ten million streamed samples, with descriptors,
# threads and memory checked at the end. Runs the soak tests (label "soak")
# of the default build and, with SOAK_ASAN=1, also under the asan preset,
# whose LeakSanitizer checks every allocation at exit.
#
# Usage: scripts/soak.sh          (TAVO_SOAK_COMMANDS / TAVO_SOAK_SAMPLES
#                                  change the amounts)
# Takes about 5 minutes on the default build; under asan about three times that.
set -euo pipefail
cd "$(dirname "$0")/.."
export TAVO_SOAK_COMMANDS="${TAVO_SOAK_COMMANDS:-1000000}"
export TAVO_SOAK_SAMPLES="${TAVO_SOAK_SAMPLES:-10000000}"
presets=(default)
[ "${SOAK_ASAN:-0}" = 1 ] && presets+=(asan)
for preset in "${presets[@]}"; do
  echo "-- soak on $preset: $TAVO_SOAK_COMMANDS commands, $TAVO_SOAK_SAMPLES samples"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
  log="build/soak-$preset.log"
  if ! ctest --preset "$preset" -L soak --timeout 3600 -V >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "soak on $preset FAILED (log: $log)" >&2
    exit 1
  fi
  grep -E "^[0-9]+: soak:|tests passed" "$log" || true
done
