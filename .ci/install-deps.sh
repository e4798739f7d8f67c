#!/usr/bin/env bash
# Installs what building and testing telvar needs on Debian 12 (run as root,
# or with sudo available).
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

$SUDO dpkg --add-architecture i386
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
  cmake g++ ninja-build pkg-config make \
  libboost-dev rapidjson-dev libssl-dev libgtest-dev libbenchmark-dev \
  gcc-multilib g++-multilib libssl-dev:i386 libboost-dev:i386 libgtest-dev:i386
