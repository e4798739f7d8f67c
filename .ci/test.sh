#!/usr/bin/env bash
# Builds telvar and runs its test suites: x86-64, i386, AddressSanitizer with
# UndefinedBehaviorSanitizer, and ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash .ci/install-deps.sh

jobs="$(nproc)"
for preset in ${TELVAR_PRESETS:-default i386 asan tsan}; do
  echo "=== ${preset} ==="
  cmake --preset "${preset}"
  cmake --build --preset "${preset}" -j "${jobs}"
  ctest --preset "${preset}" -j "${jobs}"
done
