#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the project needs.
# Usage: scripts/install-deps.sh            (needs root; uses apt-get)
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: run as root (sudo $0), apt-get needs it" >&2
  exit 1
fi
packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  xvfb xauth fonts-liberation
  python3
  g++-mingw-w64-x86-64-posix wine wine64
  doxygen dpkg-dev python3-numpy
  libcli11-dev nlohmann-json3-dev libtomlplusplus-dev
  libhdf5-dev hdf5-tools python3-h5py qt6-charts-dev libqt6opengl6-dev
  libmosquitto-dev mosquitto mosquitto-clients python3-paho-mqtt openssl
  lintian help2man bash-completion
  python3-venv python3-setuptools python3-pip
  fonts-wine llvm gcovr clang-format
)
export DEBIAN_FRONTEND=noninteractive
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages already installed"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
