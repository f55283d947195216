#!/usr/bin/env bash
# Formatting only: every C and C++ file of the project must be as
# clang-format leaves it under the committed .clang-format. Fix with
#   clang-format -i FILE...   (or: scripts/format.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v clang-format >/dev/null; then
  echo "format: clang-format not found; install it (scripts/install-deps.sh)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.c' '*.h' '*.cpp')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! clang-format --dry-run --Werror "${files[@]}" 2> "$log"; then
  grep -m 20 'error:' "$log" >&2 || true
  echo "format: these files differ from clang-format's layout; run scripts/format.sh and commit" >&2
  exit 1
fi
echo "format: ${#files[@]} files as clang-format leaves them"
