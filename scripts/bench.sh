#!/usr/bin/env bash
# Builds the default preset, runs every benchmark of bench/ and prints the
# table of figures, baselines and ratios; writes it as JSON to
# build/bench/results.json (for comparing commits). bench/readme_table.py
# writes the README's table from that file.
# Usage: scripts/bench.sh [--smoke] [--out DIR]
#   --smoke   each benchmark runs for a moment only (proves that it works;
#             its figures mean nothing), into build/bench-smoke by default
set -euo pipefail
cd "$(dirname "$0")/.."
smoke=()
out=build/bench
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=(--smoke); out=build/bench-smoke ;;
    --out) out="$2"; shift ;;
    *) echo "bench.sh: unknown option $1 (use --smoke, --out DIR)" >&2; exit 2 ;;
  esac
  shift
done
benches=(bench_roundtrip bench_stream bench_convert bench_memory bench_lcd bench_bridge bench_scope)

echo "==== bench: configure and build (default preset) ===="
cmake --preset default >/dev/null
cmake --build --preset default -j "${TAVO_JOBS:-$(nproc)}" --target tavobench_support
for b in "${benches[@]}"; do
  cmake --build --preset default --target "$b" >/dev/null 2>&1 ||
    echo "bench: $b is not built here (Google Benchmark or Qt missing? run scripts/install-deps.sh)"
done

mkdir -p "$out"
rm -f "$out"/bench_*.json
failed=()
for b in "${benches[@]}"; do
  exe="build/default/bench/$b"
  [ -x "$exe" ] || continue
  echo "==== bench: $b ${smoke[*]} ===="
  if ! "$exe" "${smoke[@]}" --json "$out/$b.json"; then
    echo "bench: $b failed; its messages above say why" >&2
    failed+=("$b")
  fi
done
python3 bench/report.py "${smoke[@]}" --out "$out/results.json" "$out"/bench_*.json
if [ ${#failed[@]} -gt 0 ]; then
  echo "bench: failed: ${failed[*]}" >&2
  exit 1
fi
