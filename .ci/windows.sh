#!/usr/bin/env bash
# Cross-builds telvar.dll, its test plug-ins and test suites for 32-bit Windows
# with mingw-w64 on a fresh Debian 12 machine, checks the DLL's exports and
# runs the suites under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${TELVAR_WINDOWS_BUILD:-${root}/build/windows}"
deps="${build}/deps"
jobs="$(nproc)"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

echo "=== packages ==="
# Source packages come from the mirrors the machine already uses: deb-src is
# added to the Types of its sources file.
$SUDO sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
$SUDO dpkg --add-architecture i386
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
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
    apt-get source --download-only openssl || true
    if ! ls openssl_*.orig.tar.gz > /dev/null 2>&1; then
      apt-get source --download-only "openssl/$(. /etc/os-release && echo "${VERSION_CODENAME}")"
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

echo "=== exports of telvar.dll ==="
# The plain functions by their undecorated names; everything else exported is
# the class interface of the library's namespace.
exports="$(i686-w64-mingw32-objdump -p "${build}/telvar/bin/telvar.dll" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk 'NR > 1 && NF { print $NF }')"
plain="InitDeploymentClientWrapper ProcessDeploymentClientCommand FreeDeploymentClientWrapper"
for name in ${plain}; do
  if ! grep -qx "${name}" <<< "${exports}"; then
    echo "telvar.dll does not export ${name} undecorated" >&2
    exit 1
  fi
done
foreign="$(grep -vxE "${plain// /|}" <<< "${exports}" | c++filt |
  grep -vE '^((vtable|typeinfo|typeinfo name) for )?Telvar::' || true)"
if [ -n "${foreign}" ]; then
  echo "telvar.dll exports names outside its interface:" >&2
  echo "${foreign}" >&2
  exit 1
fi
echo "$(wc -l <<< "${exports}") exports, all of the interface"

echo "=== tests under Wine ==="
export WINEPREFIX="${build}/wine"
export WINEDEBUG=-all
# Make the prefix once, before parallel tests would each try to.
wineboot --init
wineserver -w
ctest --test-dir "${build}/telvar" -j "${jobs}" --timeout 300 --output-on-failure
