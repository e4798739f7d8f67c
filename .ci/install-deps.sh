#!/usr/bin/env bash
# Installs what telvar needs on Debian 12 (as root, or with sudo available).
#   install-deps.sh          everything the test builds need (x86-64 and i386);
#                            adds the i386 architecture to dpkg for the -m32 build
#   install-deps.sh build    only what building the library and its examples needs
#   install-deps.sh fuzz     what the fuzz target needs (clang with libFuzzer)
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
source "$(dirname "$0")/apt.sh"

packages=(cmake g++ ninja-build libboost-dev rapidjson-dev libssl-dev)
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
elif [ "${1:-}" != "build" ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
  packages+=(pkg-config make libgtest-dev libbenchmark-dev
             gcc-multilib g++-multilib libssl-dev:i386 libboost-dev:i386 libgtest-dev:i386
             clang libclang-rt-14-dev)  # the fuzz target's smoke run
fi
apt_get update -q
apt_get install -y -q --no-install-recommends "${packages[@]}"
