#!/usr/bin/env bash
# check_exports.sh OBJDUMP tavolink.dll tavoreset.exe tavolink.def
# The DLL exports exactly the names of tavolink.def, each under its ordinal,
# with no other entries; tavoreset.exe imports TavoGetHostIP, TavoOpen and
# TavoReset from it by ordinal only (2, 3, 35), with no name.
set -euo pipefail
objdump=$1 dll=$2 exe=$3 def=$4
fail() { echo "check_exports: $*" >&2; exit 1; }

want=$(sed -n 's/^[[:space:]]*\(Tavo[A-Za-z0-9_]*\)[[:space:]]*@\([0-9]*\).*/\2 \1/p' "$def" | sort -n)
[ "$(wc -l <<<"$want")" -eq 128 ] || fail "$def does not list 128 exports"
[ "$(cut -d' ' -f1 <<<"$want" | tr '\n' ' ')" = "$(seq -s' ' 1 128) " ] ||
  fail "$def: the ordinals are not 1 to 128"

dump=$("$objdump" -p "$dll")
base=$(sed -n 's/^Ordinal Base[[:space:]]*\([0-9]*\)/\1/p' <<<"$dump")
[ -n "$base" ] || fail "$dll has no export table"
# "[  46] TavoClearCounter": the ordinal less the base, and the name.
got=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p' <<<"$dump" |
  awk -v base="$base" '{ print $1 + base, $2 }' | sort -n)
if [ "$got" != "$want" ]; then
  diff <(echo "$want") <(echo "$got") >&2 || true
  fail "the names and ordinals of $dll differ from $def (< wanted, > found)"
fi
entries=$(sed -n '/^Export Address Table -- Ordinal Base/,/^$/p' <<<"$dump" | grep -c '+base\[')
[ "$entries" -eq 128 ] || fail "$dll has $entries export entries, expected 128"
echo "ok: $dll exports the 128 names with their ordinals"

# Under "DLL Name: tavolink.dll": "8000000000000023  000000023  <none>" is an
# import by ordinal (bit 63 set, here ordinal 0x23); a name would follow otherwise.
imports=$("$objdump" -p "$exe" | sed -n '/DLL Name: tavolink.dll/,/^$/p' | sed '1,2d;/^$/d')
[ -n "$imports" ] || fail "$exe imports nothing from tavolink.dll"
ordinals=""
while read -r thunk _ name _; do
  [[ $thunk == 80000000* && $name == "<none>" ]] || fail "$exe imports by name: $thunk $name"
  ordinals+="$((16#${thunk:8})) "
done <<<"$imports"
ordinals=$(tr ' ' '\n' <<<"$ordinals" | sed '/^$/d' | sort -n | tr '\n' ' ')
[ "$ordinals" = "2 3 35 " ] ||
  fail "$exe imports from tavolink.dll: '$ordinals', expected ordinals 2 3 35 and no names"
echo "ok: $exe binds TavoGetHostIP, TavoOpen and TavoReset by ordinal"
