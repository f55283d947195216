#!/usr/bin/env bash
# Builds everything and runs every test suite. Usage: scripts/test.sh
# (after scripts/install-deps.sh). Set TAVO_JOBS to limit parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${TAVO_JOBS:-$(nproc)}"

step() { printf '\n==== %s ====\n' "$*"; }

step "configure and build (release with debug info)"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"

step "unit, protocol and integration tests"
ctest --preset default -j "$jobs"

for extra in scripts/test.d/*.sh; do
  [ -e "$extra" ] || continue
  step "$(basename "$extra" .sh)"
  bash "$extra"
done
echo
echo "all test suites passed"
