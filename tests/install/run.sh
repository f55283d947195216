#!/usr/bin/env bash
# Installs the build and uses the installation as users do:
#  - into a staging prefix, from a separate project, once through CMake
#    (find_package) and once through pkg-config;
#  - into a throwaway root with the prefixes /usr/local and /usr (DESTDIR),
#    and into a virtual environment's prefix: there the installed programs
#    must run and the Python binding must import with no environment
#    variable, each loading the library of its own installation.
# Usage: tests/install/run.sh BUILD_DIR WORK_DIR DEVICE VERSION
set -euo pipefail
build=$1 work=$2 device=$3 version=$4
here="$(cd "$(dirname "$0")" && pwd)"
major=${version%%.*}
stage="$work/stage"
fail() { echo "install test: $*" >&2; exit 1; }
# Runs a command with an empty environment: no LD_LIBRARY_PATH, PYTHONPATH
# or TAVOLINK_LIBRARY can help it.
bare() { env -i PATH=/usr/bin:/bin timeout 20 "$@"; }

rm -rf "$work" && mkdir -p "$work"
cmake --install "$build" --prefix "$stage" >"$work/install.log" || fail "cmake --install failed (see $work/install.log)"

for f in lib/libtavolink.so.$version lib/libtavolink.so.$major lib/libtavolink.so \
         include/tavolink.h lib/cmake/tavolink/tavolinkConfig.cmake \
         lib/cmake/tavolink/tavolinkConfigVersion.cmake lib/pkgconfig/tavolink.pc \
         bin/tavoctl bin/tavoreset bin/tavosim share/doc/libtavolink1/copyright \
         share/man/man1/tavoctl.1.gz share/man/man1/tavoreset.1.gz share/doc/libtavolink-dev/html/index.html; do
  [ -e "$stage/$f" ] || fail "the installation lacks $f"
done
soname="$(readelf -d "$stage/lib/libtavolink.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
[ "$soname" = "libtavolink.so.$major" ] || fail "SONAME is '$soname', not libtavolink.so.$major"

# A prefix that no python3 searches: the binding goes to the standard
# folder, and the install says how to reach it.
grep -q "does not look in $stage: add $stage/lib/python3\.[0-9]*/site-packages to PYTHONPATH" "$work/install.log" \
  || fail "the install did not say where the binding went (see $work/install.log)"

expect_output() {  # program, expected first line, arguments...
  local got
  got="$(LD_LIBRARY_PATH="$stage/lib" timeout 20 "$1" "${@:3}")" || fail "$1 failed"
  [ "$got" = "$2" ] || fail "$1 printed '$got', expected '$2'"
  got="$(LD_LIBRARY_PATH="$stage/lib" ldd "$1")"
  grep -q "libtavolink.so.$major => $stage/lib/" <<<"$got" || fail "$1 does not load the installed library"
}
expected="driver 58216930 firmware 00012345"

echo "-- consumer with CMake (find_package(tavolink CONFIG))"
cmake -S "$here/consumer" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$stage" >"$work/cmake.log" \
  || fail "configuring the consumer failed (see $work/cmake.log)"
cmake --build "$work/cmake" >>"$work/cmake.log" || fail "building the consumer failed (see $work/cmake.log)"
[ "$(cat "$work/cmake/package_version.txt")" = "$version" ] || fail "the CMake package has the wrong version"
expect_output "$work/cmake/consumer" "$expected" "$device"
expect_output "$work/cmake/consumer_cxx" "ok"

echo "-- consumer with pkg-config"
export PKG_CONFIG_PATH="$stage/lib/pkgconfig"
[ "$(pkg-config --modversion tavolink)" = "$version" ] || fail "pkg-config gives another version"
[ "$(realpath "$(pkg-config --variable=prefix tavolink)")" = "$(realpath "$stage")" ] \
  || fail "the pkg-config prefix is not the installation's"
mkdir -p "$work/pc"
# shellcheck disable=SC2046  # the flags are separate words
cc -std=c99 -Wall -Werror "$here/consumer/consumer.c" -o "$work/pc/consumer" $(pkg-config --cflags --libs tavolink)
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Werror "$here/consumer/consumer_cxx.cpp" -o "$work/pc/consumer_cxx" $(pkg-config --cflags --libs tavolink)
expect_output "$work/pc/consumer" "$expected" "$device"
expect_output "$work/pc/consumer_cxx" "ok"

# check_programs ROOT LIBDIR: every installed program finds all its
# libraries with no environment, libtavolink from LIBDIR (not from the
# system), and the programs with options start.
check_programs() {
  local root=$1 libdir=$2 program tool got deps
  for program in "$root"/bin/*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    deps="$(bare ldd "$program")" || fail "ldd $program failed"
    ! grep -q "not found" <<<"$deps" || fail "$program lacks libraries: $(grep "not found" <<<"$deps")"
    got="$(sed -n "s/^\s*libtavolink\.so\.$major => \(\S*\) .*/\1/p" <<<"$deps")"
    [ -z "$got" ] || [ "$(realpath "$got")" = "$(realpath "$libdir/libtavolink.so.$major")" ] \
      || fail "$program loads $got, not $libdir/libtavolink.so.$major"
  done
  for tool in tavoctl tavosim tavopanel tavoscope tavobridge; do
    [ -e "$root/bin/$tool" ] || { [ "$tool" = tavoctl ] || [ "$tool" = tavosim ] && fail "$root/bin/$tool is missing"; continue; }
    got="$(bare "$root/bin/$tool" --version 2>&1)" || fail "$root/bin/$tool --version failed: $got"
    [ "$got" = "$tool $version" ] || fail "$root/bin/$tool --version printed '$got'"
  done
  got="$(bare ldd "$root/bin/tavoreset")"
  grep -q "libtavolink.so.$major => " <<<"$got" || fail "$root/bin/tavoreset does not link libtavolink"
  got="$(bare "$root/bin/tavoctl" -d "$device" info 2>&1)" || fail "$root/bin/tavoctl info failed: $got"
}

# check_binding PYTHON PACKAGE_PARENT LIBDIR [PATH_TO_ADD]: the binding
# imports, reaches the device and has loaded LIBDIR's library. PATH_TO_ADD
# stands in for the prefix that the throwaway root replaces.
check_binding() {
  local python=$1 parent=$2 libdir=$3 add=${4:-} got
  [ -f "$parent/tavolink/__init__.py" ] || fail "the binding is not in $parent"
  got="$(bare "$python" -E -s -c '
import os, sys
if sys.argv[1]:
    sys.path.insert(0, sys.argv[1])
import tavolink
tavolink.Device(sys.argv[2]).close()
maps = open("/proc/self/maps").read().split()
print(os.path.realpath(tavolink.__file__))
print(sorted({m for m in maps if "libtavolink.so" in m}))
' "$add" "$device" 2>&1)" || fail "$python could not use the binding in $parent: $got"
  [ "$got" = "$(realpath "$parent")/tavolink/__init__.py
['$(realpath "$libdir/libtavolink.so.$version")']" ] \
    || fail "$python imported another binding or library than the installation's in $parent: $got"
}

# on_search_path PYTHON DIR: the interpreter itself searches DIR.
on_search_path() {
  bare "$1" -E -s -c 'import sys; sys.exit(0 if sys.argv[1] in sys.path else 1)' "$2" \
    || fail "$1 does not search $2, where the binding of that prefix went"
}

for prefix in /usr/local /usr; do
  echo "-- installed with the prefix $prefix into a throwaway root"
  root="$work/root${prefix//\//-}"
  DESTDIR="$root" cmake --install "$build" --prefix "$prefix" >"$root.log" || fail "installing to $prefix failed (see $root.log)"
  check_programs "$root$prefix" "$root$prefix/lib"
  python_dir="$(cd "$root$prefix" && ls -d lib/python3*/*-packages)"
  [ "$(wc -w <<<"$python_dir")" = 1 ] || fail "the binding went to more than one folder under $prefix: $python_dir"
  on_search_path /usr/bin/python3 "$prefix/$python_dir"
  check_binding /usr/bin/python3 "$root$prefix/$python_dir" "$root$prefix/lib" "$root$prefix/$python_dir"
done
[ -d "$work/root-usr/usr/lib/python3/dist-packages/tavolink" ] || fail "with the prefix /usr the binding is not in lib/python3/dist-packages"

echo "-- installed into a virtual environment's prefix"
venv="$work/venv"
/usr/bin/python3 -m venv --without-pip "$venv" || fail "python3 -m venv failed (python3-venv is installed by scripts/install-deps.sh)"
cmake --install "$build" --prefix "$venv" >"$venv.log" || fail "installing into $venv failed (see $venv.log)"
check_programs "$venv" "$venv/lib"
check_binding "$venv/bin/python3" "$(cd "$venv" && echo "$PWD"/lib/python3*/site-packages)" "$venv/lib"
echo "install test: passed"
