#!/usr/bin/env bash
# Runs tavoctl against a device (the emulator) and checks exit status and
# output of each command. Usage: test_tavoctl.sh TAVOCTL DEVICE VERSION
# The emulator's identity is the one it has by default.
set -uo pipefail
tavoctl=$1 device=$2 version=$3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# matches FILE REGEX: the regex '^$' stands for no output at all.
matches() {
  if [ "$2" = '^$' ]; then [ ! -s "$1" ]; else grep -Eq -- "$2" "$1"; fi
}

# check NAME STATUS STDOUT-REGEX STDERR-REGEX -- ARGS...
check() {
  local name=$1 status=$2 out_re=$3 err_re=$4
  shift 5
  timeout 30 "$tavoctl" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" != "$status" ] || ! matches "$work/out" "$out_re" || ! matches "$work/err" "$err_re"; then
    echo "FAIL $name: tavoctl $* exited $got (expected $status)" >&2
    sed 's/^/  out: /' "$work/out" >&2
    sed 's/^/  err: /' "$work/err" >&2
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}
d=(-d "$device")
unused="127.199.$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))"  # nothing listens there

check version      0 "^tavoctl $version\$" '^$'                -- --version
check help         0 'Commands:'           '^$'                -- --help
for c in info position stream lcd key reset io; do
  check "help-$c"  0 "^Usage: tavoctl .*$c" '^$'               -- "$c" --help
done
check no-command   2 '^$' 'no command given'                   -- "${d[@]}"
check bad-command  2 '^$' "unknown command 'frob'.*|--help"    -- "${d[@]}" frob
check bad-option   2 '^$' "unknown option '--fast'"            -- "${d[@]}" position --fast
check bad-axis     2 '^$' '--axis must be a whole number from 0 to 2' -- "${d[@]}" position --axis 3
check bad-key      2 '^$' "'bogus' is no key name"             -- "${d[@]}" key bogus
check no-csv       2 '^$' 'stream needs --csv FILE'            -- "${d[@]}" stream --count 5
check bad-rate     2 '^$' '--rate must be a number'            -- "${d[@]}" stream --rate 0 --csv -
check bad-out      2 '^$' '--out takes N=LEVEL'                -- "${d[@]}" io --out 5
check unreachable  1 '^$' 'connecting to the device at .* failed: Tavo_CantConnect \(0xa0000004\): .+' \
                                                               -- -d "$unused" --timeout 300 info
check advice       1 '^$' 'Check that the device is switched on' -- -d "$unused" --timeout 300 lcd

check info         0 'serial: +12345678'   '^$'                -- "${d[@]}" info
check info-mac     0 'MAC: +02:54:41:56:4f:01' '^$'            -- "${d[@]}" info
check info-conn    0 'connections: +1 open' '^$'               -- "${d[@]}" info
check info-firm    0 'firmware: +00012345' '^$'                -- "${d[@]}" info
check position     0 '^axis 0: .*counts.*' '^$'                -- "${d[@]}" position
check position-one 0 '^axis 2: +9[0-9]\.[0-9]{4} \([0-9]+ counts, status 0x0000\)$' '^$' -- "${d[@]}" position --axis 2
check watch        0 'axis 1:.*' '^$'                          -- "${d[@]}" position --watch --count 3 --interval 20
[ "$(grep -c 'axis 1:' "$work/out")" = 3 ] || { echo "FAIL watch: expected 3 lines" >&2; failures=$((failures + 1)); }

check stream       0 '^$' 'stream \[#+\] 150/150'             -- "${d[@]}" stream --rate 500 --count 150 --csv "$work/s.csv"
lines="$(wc -l <"$work/s.csv")"
[ "$lines" = 151 ] || { echo "FAIL stream: $lines lines in the CSV, expected 151" >&2; failures=$((failures + 1)); }
head -1 "$work/s.csv" | grep -q '^trigger,status0,position0,timestamp0,analogue0,' \
  || { echo "FAIL stream: CSV header" >&2; failures=$((failures + 1)); }
# Consecutive trigger counters: no sample lost or doubled.
awk -F, 'NR > 2 && ($1 - prev + 65536) % 65536 != 1 { bad = 1 } NR > 1 { prev = $1 } END { exit bad }' "$work/s.csv" \
  || { echo "FAIL stream: trigger counters are not consecutive" >&2; failures=$((failures + 1)); }
check stream-out   0 '^trigger,' '10/10'                  -- "${d[@]}" stream --rate 1000 --count 10 --csv -
check stream-file  1 '^$' 'cannot write /nonexistent/x.csv'    -- "${d[@]}" stream --count 5 --csv /nonexistent/x.csv

check key          0 '^$' '^$'                                 -- "${d[@]}" key 1 2 point 5
check lcd          0 '^display: +\[ +12\.5\]$' '^$'            -- "${d[@]}" lcd
check lcd-set      0 '^indicators: .*SET' '^$'                 -- "${d[@]}" lcd
check key-leave    0 '^$' '^$'                                 -- "${d[@]}" key leave
check lcd-raw      0 '^posi' '^$'                              -- "${d[@]}" lcd --raw
check key-refused  1 '^$' "pressing the key '99' failed: Tavo_KeyError \(0xb0000007\)" -- "${d[@]}" key 99

check io-set       0 '^output 2 +0 +1 ' '^$'                   -- "${d[@]}" io --out 2=1 --out 0=0
check io           0 '^supply 0 +on' '^$'                      -- "${d[@]}" io
check io-clear     0 '^output 2 +0 +0 ' '^$'                   -- "${d[@]}" io --out 2=0

check reset        0 'is restarting' '^$'                      -- "${d[@]}" reset

if [ "$failures" -ne 0 ]; then
  echo "tavoctl tests: $failures failed" >&2
  exit 1
fi
echo "tavoctl tests: passed"
