#!/usr/bin/env bash
# Bounded fuzzing: builds the "fuzz" preset and runs every target for a
# short time (FUZZ_SECONDS, default 20) on a scratch copy of its committed
# corpus, so the corpus in the tree is never changed here. Any crash, leak,
# sanitizer report or broken invariant fails the run; the input is left in
# build/fuzz/artifacts/<target>/. The long run: scripts/fuzz-long.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${FUZZ_SECONDS:-20}"
jobs="${TAVO_JOBS:-$(nproc)}"
echo "-- fuzz: configure and build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
for t in fuzz_transport fuzz_packaged fuzz_datagram fuzz_session fuzz_lcd_record fuzz_emulator; do
  work="build/fuzz/ci/$t"
  artifacts="build/fuzz/artifacts/$t"
  rm -rf "$work"
  mkdir -p "$work" "$artifacts"
  cp fuzz/corpus/"$t"/* "$work"/
  if ! build/fuzz/fuzz/"$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" >"build/fuzz/ci/$t.log" 2>&1; then
    tail -n 60 "build/fuzz/ci/$t.log" >&2
    echo "fuzz: $t FAILED (input in $artifacts/)" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build/fuzz/ci/$t.log")
  echo "fuzz: $t: ${runs:-?} runs in $seconds s, no crash"
done
