#!/usr/bin/env bash
# Installs the build into a staging prefix and uses the installed package
# from a separate project, once through CMake (find_package) and once
# through pkg-config, then runs the programs against a device.
# Usage: tests/install/run.sh BUILD_DIR WORK_DIR DEVICE VERSION
set -euo pipefail
build=$1 work=$2 device=$3 version=$4
here="$(cd "$(dirname "$0")" && pwd)"
stage="$work/stage"
fail() { echo "install test: $*" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work"
cmake --install "$build" --prefix "$stage" >"$work/install.log" || fail "cmake --install failed (see $work/install.log)"

for f in lib/libtavolink.so.$version lib/libtavolink.so.${version%%.*} lib/libtavolink.so \
         include/tavolink.h lib/cmake/tavolink/tavolinkConfig.cmake \
         lib/cmake/tavolink/tavolinkConfigVersion.cmake lib/pkgconfig/tavolink.pc \
         bin/tavoctl bin/tavoreset bin/tavosim lib/python3/dist-packages/tavolink/_version.py \
         share/doc/tavolink/LICENSE; do
  [ -e "$stage/$f" ] || fail "the installation lacks $f"
done
soname="$(readelf -d "$stage/lib/libtavolink.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
[ "$soname" = "libtavolink.so.${version%%.*}" ] || fail "SONAME is '$soname', not libtavolink.so.${version%%.*}"

export LD_LIBRARY_PATH="$stage/lib"
expect_output() {  # program, expected first line
  local got
  got="$(timeout 20 "$1" "${@:3}")" || fail "$1 failed"
  [ "$got" = "$2" ] || fail "$1 printed '$got', expected '$2'"
  ldd "$1" | grep -q "libtavolink.so.${version%%.*} => $stage/lib/" || fail "$1 does not load the installed library"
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

echo "-- installed tools"
for tool in tavoctl tavosim tavopanel; do
  [ -e "$stage/bin/$tool" ] || continue  # the panel is left out of builds without Qt
  [ "$(timeout 10 "$stage/bin/$tool" --version)" = "$tool $version" ] || fail "$tool --version is wrong"
done
echo "install test: passed"
