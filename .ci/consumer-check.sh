#!/usr/bin/env bash
# Installs telvar into a temporary prefix and builds and runs a host program
# against it twice: through its CMake package and through pkg-config.
set -euo pipefail
cd "$(dirname "$0")/.."

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
prefix="${work}/prefix"
mkdir "${work}/empty-folder"

cmake -S . -B build/consumer-check -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTELVAR_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX="${prefix}"
cmake --build build/consumer-check
cmake --install build/consumer-check

echo "=== consumer: find_package(telvar CONFIG) ==="
cmake -S tests/consumer -B "${work}/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="${prefix}"
cmake --build "${work}/cmake-build"
"${work}/cmake-build/telvar_consumer" "${work}/empty-folder"

echo "=== consumer: pkg-config ==="
pcdir="$(dirname "$(find "${prefix}" -name telvar.pc -print -quit)")"
export PKG_CONFIG_PATH="${pcdir}"
libdir="$(pkg-config --variable=libdir telvar)"
# shellcheck disable=SC2046  # the flags are meant to split into words
c++ -std=c++17 tests/consumer/consumer.cpp $(pkg-config --cflags --libs telvar) \
  -o "${work}/telvar_consumer_pc"
LD_LIBRARY_PATH="${libdir}" "${work}/telvar_consumer_pc" "${work}/empty-folder"
