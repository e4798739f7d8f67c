#!/usr/bin/env bash
# Installs telvar into a temporary prefix and builds host programs against it,
# through its CMake package and through pkg-config: a check of the installed
# interface, and the README's first host program. Builds the device plug-in
# of docs/plugins.md from the page's own text with the installed headers,
# runs the page's checks on it, and runs the first host program on it and on
# the sample plug-ins.
set -euo pipefail
cd "$(dirname "$0")/.."

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
prefix="${work}/prefix"
mkdir "${work}/empty-folder" "${work}/my-plugins"

# The fenced code block after the line "<!-- file: <name> -->" of a page.
page_code() {
  awk -v marker="<!-- file: $2 -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$1"
}

cmake -S . -B build/consumer-check -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTELVAR_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX="${prefix}"
cmake --build build/consumer-check
cmake --install build/consumer-check
samples="$(pwd)/build/consumer-check/sample-plugins"

echo "=== the README's first host program is examples/first_host.cpp ==="
diff -u <(page_code README.md examples/first_host.cpp) examples/first_host.cpp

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
# The README's other way: the library's folder recorded in the program.
# shellcheck disable=SC2046
c++ -std=c++17 examples/first_host.cpp $(pkg-config --cflags --libs telvar) \
  -Wl,-rpath,"${libdir}" -o "${work}/first_host_pc"

echo "=== the device plug-in of docs/plugins.md ==="
page_code docs/plugins.md my_camera.cpp > "${work}/my_camera.cpp"
# Hidden by default, as many projects build: the page's entries export themselves.
c++ -std=c++17 -shared -fPIC -fvisibility=hidden -I"${prefix}/include" "${work}/my_camera.cpp" \
  -o "${work}/my-plugins/my_camera.so"
(
  cd "${work}"
  PREFIX="${prefix}"
  nm -D --defined-only my-plugins/my_camera.so | grep -E ' (getEngineVersion|registerPlugin)$'
  printf '#include "telvar/DeviceEntries.h"\n#define NAME(name, def, result, params, args) @name\nTELVAR_DEVICE_SLOTS(NAME)\n' |
    c++ -std=c++17 -E -P -I"$PREFIX/include" -x c++ - | grep -o '@[A-Za-z0-9_]*' | tr -d @ |
    grep -vx SendCmd | sort > wanted.txt
  nm -D --defined-only my-plugins/my_camera.so | awk '{print $3}' | sed -E 's/_[0-9]+$//' | sort -u > exported.txt
  missing="$(comm -23 wanted.txt exported.txt)"
  if [ "$(wc -l < wanted.txt)" -ne 104 ] || [ -n "${missing}" ]; then
    echo "the page's plug-in misses device entries: ${missing}" >&2
    exit 1
  fi
  if command -v python3 > /dev/null; then
    python3 -c 'import ctypes as c; p = c.CDLL("./my-plugins/my_camera.so"); t, n = c.c_uint8(), c.c_uint8(); p.registerPlugin(c.byref(t), c.byref(n)); print("engine", p.getEngineVersion(), "kind", t.value, "count", n.value)' |
      grep -x 'engine 22 kind 20 count 1'
  fi
)

echo "=== the first host program on the page's plug-in and on the sample plug-ins ==="
expect() {
  local output="$1"
  shift
  echo "${output}"
  for line in "$@"; do
    grep -qxF "${line}" <<<"${output}" || { echo "first_host: no line \"${line}\"" >&2; exit 1; }
  done
}
expect "$("${work}/cmake-build/first_host" "${work}/my-plugins")" \
  "1 plug-ins loaded" "model: Acme Cam-1" "device of Cam-1 at 192.168.1.20" \
  'GetVersion: status 200, {"version":"1.0.0.0"}'
expect "$("${work}/first_host_pc" "${samples}")" \
  "3 plug-ins loaded" "model: Vontral Camera" "model: Vontral Encoder" \
  "device of Camera at 192.168.1.20"
