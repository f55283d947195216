#!/usr/bin/env bash
# The Python binding as users get it and under AddressSanitizer: installed
# with pip into a virtual environment (found by its versioned name, and by
# TAVOLINK_LIBRARY), its report command, its API documentation, and its
# tests run in that environment and then against the ASan build of the
# library, with the ASan runtime preloaded into the interpreter so that a
# buffer the binding sizes wrongly fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"
build="${TAVO_BUILD_DIR:-$root/build/default}"
asan="$root/build/asan"
work="$build/python-tests"
jobs="${TAVO_JOBS:-$(nproc)}"
python=/usr/bin/python3
started=$SECONDS
step() { printf -- '-- %s (%ds)\n' "$*" $((SECONDS - started)); }
fail() { echo "python: $*" >&2; exit 1; }

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt; build first (scripts/test.sh)"
library="$build/lib/libtavolink.so.${version%%.*}"
[ -f "$library" ] && [ -x "$build/sim/tavosim" ] || fail "$library or tavosim is missing; build first"
rm -rf "$work" && mkdir -p "$work"

# An emulator on a loopback address of this run's own (from the pid).
address="127.201.$(($$ >> 8 & 255)).$(($$ & 255 | 1))"
source scripts/lib/emulator.sh
trap tavo_sim_stop EXIT
tavo_sim_start "$build/sim/tavosim" "$address" "$work/tavosim.log" || fail "the emulator did not start on $address"

step "pip install ./python into a virtual environment"
venv="$work/venv"
"$python" -m venv --system-site-packages "$venv"  # Debian's setuptools (and numpy) from the system
"$venv/bin/pip" install --quiet --no-index --no-build-isolation --no-deps "$root/python" \
  >"$work/pip.log" 2>&1 || { cat "$work/pip.log" >&2; fail "pip install ./python failed"; }
# The environment's interpreter with nothing from the caller's environment
# that would say where the package or the library is.
vpy() { env -u TAVOLINK_LIBRARY -u PYTHONPATH -u LD_LIBRARY_PATH PYTHONDONTWRITEBYTECODE=1 "$@"; }
vpython="$venv/bin/python"
(cd "$work" && vpy TAVOLINK_LIBRARY="$library" "$vpython" -c '
import os, sys, tavolink
print(tavolink.__version__, os.path.dirname(tavolink.__file__))' 2>&1) >"$work/where.txt" || true
read -r got_version got_dir <"$work/where.txt" || true
case "$got_dir" in "$venv"/lib/*/site-packages/tavolink) ;;
  *) cat "$work/where.txt" >&2; fail "the package did not import from the environment";; esac
[ "$got_version" = "$version" ] || fail "the installed package says version '$got_version', not $version"
[ -f "$got_dir/py.typed" ] || fail "the installed package has no py.typed"

step "the library by its versioned name, then by TAVOLINK_LIBRARY"
if ! ldconfig -p | grep -q "libtavolink.so.${version%%.*} "; then
  (cd "$work" && vpy "$vpython" -c 'import tavolink' 2>"$work/noload.txt") \
    && fail "tavolink imported with no library anywhere"
  grep -q "TAVOLINK_LIBRARY" "$work/noload.txt" || { cat "$work/noload.txt" >&2; fail "no hint on loading"; }
fi
(cd "$work" && vpy LD_LIBRARY_PATH="$build/lib" "$vpython" -m tavolink "$address") >"$work/report.txt" \
  || { cat "$work/report.txt" >&2; fail "python3 -m tavolink failed"; }
grep -q "^serial: *12345678$" "$work/report.txt" && grep -qx "library: *[0-9]*, driver version [0-9]*, $build/lib/libtavolink.so.$version" "$work/report.txt" \
  || { cat "$work/report.txt" >&2; fail "python3 -m tavolink printed no report of the device"; }
(cd "$work" && vpy TAVOLINK_LIBRARY="$library" "$vpython" -m pydoc tavolink.device) >"$work/pydoc.txt" \
  && grep -q "class Device" "$work/pydoc.txt" || fail "pydoc could not render tavolink.device"
tavo_sim_stop

tests=(-m unittest discover -s "$root/python/tests")
step "the binding's tests in the environment"
(cd "$work" && vpy TAVOLINK_LIBRARY="$library" TAVOSIM="$build/sim/tavosim" \
  TAVOCTL="$build/tools/tavoctl/tavoctl" TAVO_EXPECTED_VERSION="$version" timeout 300 "$vpython" "${tests[@]}")

step "the binding's tests against the ASan build of the library"
cmake --preset asan >/dev/null  # built by 10-sanitizers; this only brings it up to date
cmake --build --preset asan -j "$jobs" --target tavolink tavosim >"$work/asan-build.log" \
  || { tail -20 "$work/asan-build.log" >&2; fail "building the ASan library failed"; }
# PYTHONMALLOC=malloc: buffers from ctypes come from malloc, where ASan sees
# their ends; leak reports are off (the interpreter keeps memory to the end).
(cd "$work" && timeout 300 env PYTHONMALLOC=malloc LD_PRELOAD="$(gcc -print-file-name=libasan.so)" \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 TAVOLINK_LIBRARY="$asan/lib/libtavolink.so.${version%%.*}" \
  PYTHONPATH="$asan/python" TAVOSIM="$asan/sim/tavosim" TAVOCTL="$build/tools/tavoctl/tavoctl" \
  TAVO_EXPECTED_VERSION="$version" PYTHONDONTWRITEBYTECODE=1 "$python" "${tests[@]}")
step "done"
