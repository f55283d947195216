#!/usr/bin/env bash
# What users of the library get: the installed package used from another
# project (CMake and pkg-config), the examples and the Python
# binding against the emulator, the reference documentation and the Debian
# packages. Runs on build/default, which scripts/test.sh has built.
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"
build="${TAVO_BUILD_DIR:-$root/build/default}"
work="$build/ecosystem"
started=$SECONDS
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || { echo "ecosystem: no project version in $build/CMakeCache.txt; build first (scripts/test.sh)" >&2; exit 1; }
sim="$build/sim/tavosim"
[ -x "$sim" ] || { echo "ecosystem: $sim is missing; build with TAVO_BUILD_SIM=ON" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work"

# The emulator on a loopback address of this run's own (from the pid), which
# no other test process uses.
address="127.200.$(($$ >> 8 & 255)).$(($$ & 255 | 1))"
source scripts/lib/emulator.sh
trap tavo_sim_stop EXIT
start_sim() { tavo_sim_start "$sim" "$address" "$work/tavosim.log" "$@" || exit 1; }
stop_sim() { tavo_sim_stop; }
step() { printf -- '-- %s (%ds)\n' "$*" $((SECONDS - started)); }

step "emulator on $address"
start_sim

step "install and consume the package"
bash tests/install/run.sh "$build" "$work/install" "$address" "$version"

step "examples"
ex="$build/examples"
timeout 30 "$ex/positions_demo" "$address" >"$work/positions.txt"
[ "$(grep -c '^axis [0-2]: .* units .* counts  status 0x0000$' "$work/positions.txt")" = 3 ] \
  || { echo "positions_demo printed:" >&2; cat "$work/positions.txt" >&2; exit 1; }
timeout 30 "$ex/stream_csv_demo" "$address" "$work/stream.csv" 50 200
[ "$(wc -l <"$work/stream.csv")" = 51 ] && head -1 "$work/stream.csv" | grep -q '^trigger,status0,position0,timestamp0,analogue0,status1,' \
  || { echo "stream_csv_demo wrote:" >&2; head -5 "$work/stream.csv" >&2; exit 1; }
timeout 30 "$ex/panel_keys_demo" "$address" 12.5 >"$work/keys.txt"
grep -q '^5 *\[ *12\.5\]$' "$work/keys.txt" || { echo "panel_keys_demo printed:" >&2; cat "$work/keys.txt" >&2; exit 1; }

stop_sim  # tavoctl is tested against the emulator by ctest (tests/tools/tavoctl_test.cpp)

step "Python binding (Debian's python3, with numpy if installed, then without)"
python=/usr/bin/python3
py_env=(env TAVOLINK_LIBRARY="$build/lib/libtavolink.so.${version%%.*}" PYTHONPATH="$build/python"
        TAVOSIM="$sim" TAVO_EXPECTED_VERSION="$version" PYTHONDONTWRITEBYTECODE=1)
timeout 300 "${py_env[@]}" "$python" -m unittest discover -s python/tests
mkdir -p "$work/no-numpy/numpy"
echo 'raise ImportError("numpy is hidden for this test run")' >"$work/no-numpy/numpy/__init__.py"
timeout 300 "${py_env[@]}" PYTHONPATH="$work/no-numpy:$build/python" "$python" -m unittest discover -s python/tests

step "reference documentation (target docs: Doxygen without warnings, pydoc)"
start_sim
cmake --build "$build" --target docs >"$work/docs.log" 2>&1 || { cat "$work/docs.log" >&2; exit 1; }
[ ! -s "$build/docs/doxygen-warnings.log" ] \
  || { echo "ecosystem: Doxygen warns (fix the comments in lib/include/tavolink.h or docs/reference):" >&2
       cat "$build/docs/doxygen-warnings.log" >&2; exit 1; }
api="$build/docs/api"
for page in index.html tavolink_8h.html examples_page.html positions_demo_8c-example.html \
            stream_csv_demo_8cpp-example.html search/search.js python/tavolink.html python/tavolink.device.html; do
  [ -s "$api/$page" ] || { echo "ecosystem: the reference documentation lacks $page" >&2; exit 1; }
done
# Every function of the header is shown in one of the families.
for function in $(sed -n 's/^TAVO_API [^(]*\b\(Tavo[A-Za-z0-9_]*\)(.*/\1/p' lib/include/tavolink.h); do
  grep -q "<a class=\"el\" href=\"group__[a-z_]*.html#[a-z0-9]*\">$function</a>" "$api"/group__*.html \
    || { echo "ecosystem: $function is in no family of the reference; add @ingroup tavo_... to its comment in tavolink.h" >&2; exit 1; }
done
# The main page's first program compiles and works.
sed -n '/^~~~{\.c}$/,/^~~~$/p' docs/reference/mainpage.md | sed '1d;$d' | sed "s/192\.168\.0\.200/$address/" >"$work/first.c"
cc -std=c99 -Wall -Wextra -Werror -Ilib/include "$work/first.c" -o "$work/first" -L"$build/lib" -ltavolink \
  -Wl,-rpath,"$build/lib" || { echo "ecosystem: the main page's first program does not compile" >&2; exit 1; }
first="$(timeout 20 "$work/first")" && grep -Eq '^axis 0: -?[0-9]+\.[0-9]{4} units \(status 0x0000\)$' <<<"$first" \
  || { echo "ecosystem: the main page's first program printed '$first'" >&2; exit 1; }

step "Debian packages (cpack -G DEB, lintian, unpacked and run)"
bash tests/install/packages.sh "$build" "$work/packages" "$address" "$version"

step "done"
