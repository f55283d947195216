#!/usr/bin/env bash
# check_exports.sh OBJDUMP tavolink.dll tavolink.def [PROGRAM.exe "ORDINALS"]...
# The DLL exports exactly the names of tavolink.def, each under its ordinal,
# with no other entries; each program imports from it by ordinal only, with
# no name, exactly the ordinals given (for example tavoreset.exe "2 3 35":
# TavoGetHostIP, TavoOpen and TavoReset), and needs no DLL besides Windows'
# own and tavolink.dll.
set -euo pipefail
objdump=$1 dll=$2 def=$3
shift 3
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
check_program() {
  local exe=$1 want_ordinals=$2 imports ordinals="" thunk name dlls
  imports=$("$objdump" -p "$exe" | sed -n '/DLL Name: tavolink.dll/,/^$/p' | sed '1,2d;/^$/d')
  [ -n "$imports" ] || fail "$exe imports nothing from tavolink.dll"
  while read -r thunk _ name _; do
    [[ $thunk == 80000000* && $name == "<none>" ]] || fail "$exe imports by name: $thunk $name"
    ordinals+="$((16#${thunk:8})) "
  done <<<"$imports"
  ordinals=$(tr ' ' '\n' <<<"$ordinals" | sed '/^$/d' | sort -n | tr '\n' ' ')
  [ "$ordinals" = "$want_ordinals " ] ||
    fail "$exe imports from tavolink.dll: '$ordinals', expected ordinals $want_ordinals and no names"
  # The compiler's runtime is linked in: only the system's DLLs and ours.
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u |
    grep -v -x -E 'tavolink\.dll|kernel32\.dll|user32\.dll|gdi32\.dll|comctl32\.dll|msvcrt\.dll|ws2_32\.dll|advapi32\.dll' || true)
  [ -z "$dlls" ] || fail "$exe needs further DLLs: $(tr '\n' ' ' <<<"$dlls")"
  echo "ok: $exe binds ordinals $want_ordinals of tavolink.dll and no names"
}

[ $# -gt 0 ] || fail "name at least one program and its ordinals"
while [ $# -ge 2 ]; do
  check_program "$1" "$2"
  shift 2
done
[ $# -eq 0 ] || fail "the program $1 has no list of ordinals"
