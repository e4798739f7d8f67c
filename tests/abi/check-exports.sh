#!/usr/bin/env bash
# Compares the exported names of a built library with its checked-in list and
# prints the difference: "-" lines are exports that went missing, "+" lines
# exports that were added.
#   check-exports.sh <export-list.sh> <library> <list>
set -euo pipefail

script="$1"
library="$2"
list="$3"

built="$(mktemp)"
trap 'rm -f "${built}"' EXIT
bash "${script}" "${library}" > "${built}"
if ! diff -u --label "${list}" --label "exports of ${library}" "${list}" "${built}"; then
  echo "The exports of ${library} differ from ${list}. If the interface was meant to" \
    "change, regenerate the list: bash ${script} ${library} > ${list}" >&2
  exit 1
fi
