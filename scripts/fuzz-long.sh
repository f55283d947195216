#!/usr/bin/env bash
# The long fuzz run: builds the "fuzz" preset and runs every target (or the
# ones named) in libFuzzer's fork mode on all cores, then merges what was
# found into the committed corpora fuzz/corpus/<target>.
#
# Usage: scripts/fuzz-long.sh [target...]
#   FUZZ_SECONDS  time per target (default 600)
#   FUZZ_JOBS     parallel fuzzing processes (default: cores - 1)
# Crashes are written to build/fuzz/artifacts/<target>/ and fail the run.
# The last status line of each target tells its executions ("#N:") and time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-600}"
jobs="${FUZZ_JOBS:-$(($(nproc) > 1 ? $(nproc) - 1 : 1))}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
bin=build/fuzz/fuzz
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_transport fuzz_packaged fuzz_datagram fuzz_session fuzz_lcd_record fuzz_emulator)
status=0
for t in "${targets[@]}"; do
  work="build/fuzz/work/$t"
  artifacts="build/fuzz/artifacts/$t"
  rm -rf "$work"
  mkdir -p "$work" "$artifacts"
  cp fuzz/corpus/"$t"/* "$work"/
  echo "== $t: $seconds s on $jobs processes"
  start=$(date +%s)
  if ! "$bin/$t" -fork="$jobs" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -artifact_prefix="$artifacts/" "$work" >"build/fuzz/$t.log" 2>&1; then
    echo "$t: FAILED, see build/fuzz/$t.log and $artifacts" >&2
    status=1
  fi
  grep -E '^#[0-9]+:' "build/fuzz/$t.log" | tail -1 || true
  echo "$t: $(( $(date +%s) - start )) s"
  # Keep only inputs that add coverage to the committed corpus.
  "$bin/$t" -merge=1 -max_len=4096 fuzz/corpus/"$t" "$work" >/dev/null 2>&1 || true
done
exit $status
