#!/usr/bin/env bash
# Makes the Debian packages with CPack, checks their fields and contents,
# runs lintian on them (no errors allowed), unpacks them into a throwaway
# root and runs their programs and the Python binding from there.
# Usage: tests/install/packages.sh BUILD_DIR WORK_DIR DEVICE VERSION
set -euo pipefail
build=$1 work=$2 device=$3 version=$4
major=${version%%.*}
source="$(cd "$(dirname "$0")/../.." && pwd)"
release="$(sed -n 's/^TAVO_DEB_RELEASE:STRING=//p' "$build/CMakeCache.txt")"
debversion="$version-${release:-1}"
arch="$(dpkg --print-architecture)"
fail() { echo "package test: $*" >&2; exit 1; }
bare() { env -i PATH=/usr/bin:/bin timeout 20 "$@"; }

rm -rf "$work" && mkdir -p "$work"
(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || fail "cpack failed (see $work/cpack.log)"

# Every install rule belongs to a package: nothing is left in the default component.
cmake --install "$build" --component Unspecified --prefix "$work/unspecified" >/dev/null
[ ! -e "$work/unspecified" ] || fail "files without a package (install COMPONENT): $(cd "$work/unspecified" && find . -type f | head -5)"

# package, architecture, section, what Depends must contain (extended regexes, one per word)
expected=(
  "libtavolink1 $arch libs libc6"
  "libtavolink-dev $arch libdevel ^libtavolink1_\(=_${debversion//./\\.}\)$"
  "tavolink-tools $arch electronics libc6 ^libtavolink1_\(>=_${version//./\\.}\)$"
  "python3-tavolink all python ^libtavolink1_\(=_${debversion//./\\.}\)$ ^python3$"
)
# The programs that this build made get their packages.
built() { [ -n "$(find "$build" -name "$1" -type f -perm -u+x -print -quit)" ]; }
tavolink_dep="^libtavolink1_\(>=_${version//./\\.}\)$"
built tavopanel && expected+=("tavopanel $arch electronics $tavolink_dep ^libqt6widgets6")
built tavoscope && expected+=("tavoscope $arch electronics $tavolink_dep ^libqt6widgets6")
built tavobridge && expected+=("tavobridge $arch net $tavolink_dep ^libmosquitto1")
debs=()
for entry in "${expected[@]}"; do
  read -r package parch section needs <<<"$entry"
  deb="$work/deb/${package}_${debversion}_${parch}.deb"
  [ -f "$deb" ] || fail "$deb was not made (made: $(ls "$work/deb"))"
  debs+=("$deb")
  [ "$(dpkg-deb -f "$deb" Section)" = "$section" ] || fail "$package has Section $(dpkg-deb -f "$deb" Section), not $section"
  dpkg-deb -f "$deb" Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^@ ]+\.[a-z]+>$' || fail "$package: Maintainer without an address"
  depends="$(dpkg-deb -f "$deb" Depends | tr -d ' ' | tr ',' '\n' | sed 's/(/_(/; s/(\([<>=]*\)/(\1_/')"
  for need in $needs; do
    grep -Eq -- "$need" <<<"$depends" || fail "$package: Depends has no '$need': $(dpkg-deb -f "$deb" Depends)"
  done
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/$package.files"
  for f in copyright changelog.Debian.gz; do
    grep -qx "/usr/share/doc/$package/$f" "$work/$package.files" || fail "$package lacks /usr/share/doc/$package/$f"
  done
done
made="$(cd "$work/deb" && ls ./*.deb | wc -l)"
[ "$made" = "${#debs[@]}" ] || fail "cpack made $made packages, the test knows ${#debs[@]}: $(ls "$work/deb")"
# No file in two packages (dpkg would refuse to install the second).
dupes="$(cat "$work"/*.files | grep -v '/$' | sort | uniq -d)"
[ -z "$dupes" ] || fail "files in more than one package: $dupes"
grep -qx "/usr/lib/libtavolink.so.$version" "$work/libtavolink1.files" || fail "libtavolink1 lacks the library"
grep -qx "/usr/lib/libtavolink.so" "$work/libtavolink-dev.files" || fail "libtavolink-dev lacks the link name"
grep -q "^/usr/lib/python3/dist-packages/tavolink/" "$work/python3-tavolink.files" || fail "python3-tavolink is not in dist-packages"
if grep -q "^/usr/bin/" "$work/libtavolink1.files" "$work/libtavolink-dev.files" "$work/python3-tavolink.files"; then
  fail "a library package contains programs"
fi
dpkg-deb -I "$work/deb/libtavolink1_${debversion}_$arch.deb" shlibs | grep -qx "libtavolink $major libtavolink1 (>= .*)" \
  || fail "libtavolink1 has no shlibs file naming itself"
# Manual pages, the reference documentation and the completion where they belong.
wanted_in() {  # package files...
  local package=$1 f; shift
  [ -f "$work/$package.files" ] || return 0
  for f in "$@"; do grep -qx -- "$f" "$work/$package.files" || fail "$package lacks $f"; done
}
man=/usr/share/man/man1
wanted_in tavolink-tools $man/tavoctl.1.gz $man/tavosim.1.gz $man/tavoreset.1.gz
wanted_in tavopanel $man/tavopanel.1.gz
wanted_in tavoscope $man/tavoscope.1.gz
wanted_in tavobridge $man/tavobridge.1.gz
wanted_in libtavolink-dev /usr/share/doc/libtavolink-dev/html/index.html /usr/share/doc/libtavolink-dev/html/python/tavolink.html \
  /usr/share/doc/libtavolink-dev/examples/positions_demo.c
if [ -e "$source/tools/tavoctl/tavoctl.bash-completion" ]; then
  wanted_in tavolink-tools /usr/share/bash-completion/completions/tavoctl
fi
if [ -f "$work/tavobridge.files" ]; then
  grep -qx /usr/lib/systemd/system/tavobridge.service "$work/tavobridge.files" || fail "tavobridge lacks its systemd unit"
fi
if dpkg-deb -f "$work/deb/tavolink-tools_${debversion}_$arch.deb" Depends | grep -qi qt; then
  fail "tavolink-tools depends on Qt"
fi

# Together the packages install: apt resolves every Depends among them and
# the machine's packages (a simulation; nothing is changed).
apt-get install -s -q "${debs[@]}" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; fail "apt cannot install the packages together"; }

echo "-- lintian"
lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "${debs[@]}" >"$work/lintian.txt" 2>&1 \
  || { cat "$work/lintian.txt" >&2; fail "lintian reports errors"; }
grep -E '^[EW]: ' "$work/lintian.txt" || true

echo "-- unpacked into a throwaway root"
root="$work/root"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
for tool in tavoctl tavosim tavopanel tavoscope tavobridge; do
  [ -e "$root/usr/bin/$tool" ] || continue
  got="$(bare "$root/usr/bin/$tool" --version 2>&1)" || fail "the packaged $tool does not run: $got"
  [ "$got" = "$tool $version" ] || fail "the packaged $tool --version printed '$got'"
  # Its manual page comes from --help, which must work without a display.
  got="$(bare "$root/usr/bin/$tool" --help 2>&1)" || fail "the packaged $tool --help failed without a display: $got"
  grep -qi '^usage: ' <<<"$got" || fail "the packaged $tool --help printed no usage line: $got"
done
got="$(bare "$root/usr/bin/tavoctl" -d "$device" info 2>&1)" || fail "the packaged tavoctl info failed: $got"
got="$(bare /usr/bin/python3 -E -s -c '
import os, sys
sys.path.insert(0, sys.argv[1])
import tavolink
tavolink.Device(sys.argv[2]).close()
print(sorted({m for m in open("/proc/self/maps").read().split() if "libtavolink.so" in m}))
' "$root/usr/lib/python3/dist-packages" "$device" 2>&1)" || fail "the packaged binding does not work: $got"
[ "$got" = "['$(realpath "$root/usr/lib/libtavolink.so.$version")']" ] || fail "the packaged binding loaded another library: $got"
bare "$root/usr/bin/tavoreset" "$device" || fail "the packaged tavoreset could not reset $device"
echo "package test: passed"
