#!/usr/bin/env bash
# Formats every C and C++ file of the project with the committed .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.c' '*.h' '*.cpp' | xargs -0 clang-format -i
