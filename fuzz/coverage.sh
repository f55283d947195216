#!/usr/bin/env bash
# Line coverage of lib/src by the library's fuzz targets: builds them with
# clang's source-based coverage in build/fuzzcov (no sanitizer, so that the
# run is quick), runs each once over its committed corpus and prints the
# lines of lib/src that each target reaches and that all of them reach
# together. With -v it also lists, per file, the lines no target reaches.
#
# Usage: fuzz/coverage.sh [-v]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzzcov
flags="-fsanitize=fuzzer-no-link -fprofile-instr-generate -fcoverage-mapping"
targets=(fuzz_transport fuzz_packaged fuzz_datagram fuzz_session)
echo "-- coverage build in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTAVO_BUILD_FUZZ=ON -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_PANEL=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$build" -j "${TAVO_JOBS:-$(nproc)}" --target "${targets[@]}" >/dev/null
rm -rf "$build/prof"
mkdir -p "$build/prof"
objects=()
for t in "${targets[@]}"; do
  echo "-- $t: running its corpus ($(ls fuzz/corpus/$t | wc -l) inputs)"
  LLVM_PROFILE_FILE="$build/prof/$t.profraw" "$build/fuzz/$t" -runs=0 -max_len=4096 \
    "fuzz/corpus/$t" >"$build/prof/$t.log" 2>&1 || { tail -20 "$build/prof/$t.log"; exit 1; }
  llvm-profdata merge -sparse -o "$build/prof/$t.profdata" "$build/prof/$t.profraw"
  line=$(llvm-cov report "$build/fuzz/$t" -instr-profile="$build/prof/$t.profdata" lib/src | tail -1)
  echo "$t: lines of lib/src $(echo "$line" | awk '{print $8 - $9 " of " $8 " (" $10 ")"}')"
  objects+=(-object "$build/fuzz/$t")
done
llvm-profdata merge -sparse -o "$build/prof/all.profdata" "$build"/prof/fuzz_*.profdata
report=$(llvm-cov report "${objects[@]:1}" -instr-profile="$build/prof/all.profdata" lib/src)
line=$(echo "$report" | tail -1)
echo "all together: lines of lib/src $(echo "$line" | awk '{print $8 - $9 " of " $8 " (" $10 ")"}')"
if [ "${1:-}" = "-v" ]; then
  echo "$report" | awk 'NR > 2 && $1 ~ /\.(cpp|h)$/ && $9 > 0 {print $1 ": " $9 " lines not reached"}'
  llvm-cov show "${objects[@]:1}" -instr-profile="$build/prof/all.profdata" lib/src \
    -show-line-counts -region-coverage-lt=0.001 >"$build/prof/unreached.txt" 2>/dev/null || true
  echo "(line counts of every file: $build/prof/unreached.txt)"
fi
