#!/usr/bin/env bash
# Checks that the Windows export list, the public header and the shared
# library agree on the exported functions: the same 128 names in all three,
# the .def ordinals numbered 1..128 without gaps, and nothing else exported
# from the library. The header groups the functions by family; their
# ordinals are kept in the .def file only.
# Usage: check_exports.sh <tavolink.def> <tavolink.h> <libtavolink.so>
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 <tavolink.def> <tavolink.h> <libtavolink.so>" >&2
  exit 2
fi
def=$1 header=$2 library=$3
expected=128
for f in "$def" "$header" "$library"; do
  if [ ! -r "$f" ]; then
    echo "check_exports: cannot read $f; build the library target 'tavolink' first" >&2
    exit 2
  fi
done
if ! command -v nm >/dev/null; then
  echo "check_exports: nm not found; install binutils" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Export list: "    Name   @ordinal" lines after EXPORTS, kept in ordinal order.
awk '/^EXPORTS/ { on = 1; next } on && NF { sub(/^@/, "", $2); print $2, $1 }' "$def" \
  | sort -n > "$work/def_ordinals"
cut -d' ' -f2 "$work/def_ordinals" > "$work/def_by_ordinal"
# Header: the declarations as they stand.
grep -o 'TAVO_API uint32_t Tavo[A-Za-z0-9_]*' "$header" | awk '{ print $3 }' > "$work/header_in_order"
# Library: every dynamic symbol it defines, without symbol versions.
nm -D --defined-only "$library" | awk 'NF >= 3 { sub(/@.*/, "", $3); print $3 }' | sort -u > "$work/library"

sort -u "$work/def_by_ordinal" > "$work/def"
sort -u "$work/header_in_order" > "$work/header"

status=0
report() { echo "check_exports: $*" >&2; status=1; }

for list in def header library; do
  n=$(wc -l < "$work/$list")
  [ "$n" -eq "$expected" ] || report "$list has $n names, expected $expected"
done
[ "$(wc -l < "$work/header_in_order")" -eq "$(wc -l < "$work/header")" ] \
  || report "the header declares a function twice"
[ "$(wc -l < "$work/def_by_ordinal")" -eq "$(wc -l < "$work/def")" ] \
  || report "the export list names a function twice"

if ! seq 1 "$(wc -l < "$work/def_ordinals")" | cmp -s - <(cut -d' ' -f1 "$work/def_ordinals"); then
  report "the ordinals of $def are not 1..N without gaps"
fi

compare() {
  local a=$1 b=$2
  local only_a only_b
  only_a=$(comm -23 "$work/$a" "$work/$b")
  only_b=$(comm -13 "$work/$a" "$work/$b")
  [ -z "$only_a" ] || report "in $a but not in $b:" $only_a
  [ -z "$only_b" ] || report "in $b but not in $a:" $only_b
}
compare def header
compare def library
if ! cmp -s "$work/def" "$work/library"; then
  echo "check_exports: define each missing function with TAVO_API in lib/src/Tavo/, and keep" \
       "everything else hidden" >&2
fi

if [ $status -eq 0 ]; then
  echo "check_exports: $expected functions agree in $def, $header and $library"
fi
exit $status
