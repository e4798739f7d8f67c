#!/usr/bin/env bash
# Builds the libFuzzer target (preset "fuzz": clang, ASan+UBSan) and fuzzes for
# about a minute from a copy of the seed corpus. A finding fails the run and
# is kept under build/fuzz/findings/. Installs its own dependencies with
# apt-get (as root, or with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

bash .ci/install-deps.sh fuzz

seconds="${TELVAR_FUZZ_SECONDS:-60}"
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"

corpus="$(mktemp -d)"
trap 'rm -rf "${corpus}"' EXIT
cp fuzz/corpus/* "${corpus}/"
mkdir -p build/fuzz/findings
# -close_fd_mask=1: the upload callback's log lines on standard output would
# slow the run down; the fuzzer reports on standard error.
build/fuzz/fuzz/deployment_fuzz -max_total_time="${seconds}" -close_fd_mask=1 \
  -artifact_prefix=build/fuzz/findings/ "${corpus}"
