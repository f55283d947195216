#!/usr/bin/env bash
# Runs every benchmark for a moment, to prove that each still works. The
# figures of a smoke run mean nothing; scripts/bench.sh measures.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec scripts/bench.sh --smoke
