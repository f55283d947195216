#!/usr/bin/env bash
# Runs every benchmark for a moment, to prove that each still works. The
# figures of a smoke run mean nothing; scripts/bench.sh measures.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/bench.sh --smoke
# The Windows panel's LcdView repaint under wine, beside the Qt figure
# (built by the Windows step, 40-windows.sh).
if [ -f build/mingw/tests/windows/tavopanel_wine_bench.exe ]; then
  WINEPREFIX="$PWD/build/mingw/wineprefix" TAVO_DLL_DIR="$PWD/build/mingw/lib" \
    bash tests/windows/run_wine.sh bench build/mingw/tests/windows/tavopanel_wine_bench.exe --smoke
fi
