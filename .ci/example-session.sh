#!/usr/bin/env bash
# Builds the library, the sample plug-ins and the example deployment tool
# (Release, x86-64), then runs the scripted session examples/session.txt
# against the sample plug-ins and prints every reply.
set -euo pipefail
cd "$(dirname "$0")/.."

bash .ci/install-deps.sh build

build=build/example-session
cmake -S . -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTELVAR_BUILD_TESTS=OFF
cmake --build "${build}" --target deploy_tool sample_discovery sample_device sample_protocol

output="$("${build}/examples/deploy_tool" "${build}/sample-plugins" --script examples/session.txt)"
echo "${output}"

# Every command of the session succeeds, the second Scan lists the fleet,
# and the upgrade opened its session.
if grep -q '^status [^2]' <<<"${output}" || ! grep -q '"DiscoveryProtocol":"SimDiscovery"' <<<"${output}" ||
  ! grep -qx '{"upgradeGuid":"1"}' <<<"${output}"; then
  echo "example session: unexpected replies" >&2
  exit 1
fi
