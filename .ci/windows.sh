#!/usr/bin/env bash
# Cross-builds telvar.dll, its test plug-ins and test suites for 32-bit Windows
# with mingw-w64 on a fresh Debian 12 machine and runs the suites under Wine
# (the DLL's exports are compared with their checked-in list among them).
# Changes the machine: adds deb-src to the Types of
# /etc/apt/sources.list.d/debian.sources and the i386 architecture to dpkg,
# and installs mingw-w64 and Wine with apt-get (as root, or with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${TELVAR_WINDOWS_BUILD:-${root}/build/windows}"
deps="${build}/deps"
jobs="$(nproc)"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
source .ci/apt.sh

echo "=== packages ==="
# Source packages come from the mirrors the machine already uses: deb-src is
# added to the Types of its sources file.
$SUDO sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
apt_get update -q
apt_get install -y -q --no-install-recommends \
  cmake ninja-build make perl dpkg-dev \
  g++-mingw-w64-i686 wine wine32:i386 \
  libboost-dev rapidjson-dev googletest

mkdir -p "${deps}/src"

echo "=== OpenSSL for mingw ==="
# No mingw package exists: Debian's upstream tarball is built as static libraries.
if [ ! -f "${deps}/prefix/lib/libcrypto.a" ]; then
  (
    cd "${deps}/src"
    # A suite may list a version whose description file its mirror lacks
    # while the tarball is there; the release's version serves otherwise.
    SUDO="" apt_get source --download-only openssl || true
    if ! ls openssl_*.orig.tar.gz > /dev/null 2>&1; then
      SUDO="" apt_get source --download-only "openssl/$(. /etc/os-release && echo "${VERSION_CODENAME}")"
    fi
    tarball="$(ls openssl_*.orig.tar.gz | sort -V | tail -n 1)"
    version="${tarball#openssl_}"
    version="${version%.orig.tar.gz}"
    rm -rf "openssl-${version}"
    tar -xzf "${tarball}"
    cd "openssl-${version}"
    ./Configure mingw no-shared no-tests --cross-compile-prefix=i686-w64-mingw32- \
      --prefix="${deps}/prefix" --libdir=lib
    make -j "${jobs}" build_libs > /dev/null
    make install_dev > /dev/null
  )
fi

echo "=== GoogleTest for mingw ==="
if [ ! -f "${deps}/prefix/lib/libgtest.a" ]; then
  cmake -S /usr/src/googletest -B "${deps}/googletest" -G Ninja \
    --toolchain "${root}/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="${deps}/prefix" -DBUILD_GMOCK=OFF
  cmake --build "${deps}/googletest" --target install -j "${jobs}"
fi

echo "=== Boost and RapidJSON headers ==="
# A folder of their own: the cross-compiler must not see the host's /usr/include.
if [ ! -d "${deps}/headers/rapidjson" ]; then
  rm -rf "${deps}/headers"
  mkdir -p "${deps}/headers"
  cp -a /usr/include/boost /usr/include/rapidjson "${deps}/headers/"
fi

echo "=== telvar for 32-bit Windows ==="
cmake -S "${root}" -B "${build}/telvar" -G Ninja \
  --toolchain "${root}/cmake/mingw-i686.cmake" \
  -DTELVAR_MINGW_DEPS="${deps}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "${build}/telvar" -j "${jobs}"

echo "=== tests under Wine ==="
export WINEPREFIX="${build}/wine"
export WINEDEBUG=-all
# Make the prefix once, before parallel tests would each try to.
wineboot --init
wineserver -w
# The session's own programs (services, device hosts, rpcss) live as long as
# the session and keep the standard error of the process that started them.
# Started by a test, they would hold that test's output open, and ctest would
# count the test as running, and time it out, until the whole suite ends. So
# the session starts first, its output going to a log, and ends after the suite.
session_log="${build}/wine-session.log"
wineserver -p > "${session_log}" 2>&1
trap 'wineserver -k' EXIT
wineboot >> "${session_log}" 2>&1
ctest --test-dir "${build}/telvar" -j "${jobs}" --timeout 300 --output-on-failure
