#!/usr/bin/env bash
# Prints the library's own exported names, one a line, sorted: the plain C
# functions and the demangled names of the namespace Telvar (vtables and
# typeinfo of its classes included). The instances of std and Boost templates
# that an ELF library exports beside them are left out: they follow the
# compiler and the standard library, not the interface.
#
#   cmake/export-list.sh <libtelvar.so | telvar.dll>
#
# An ELF library is read with nm's dynamic symbol table, a DLL with the export
# table that objdump prints. NM, OBJDUMP and CXXFILT name other tools (the
# defaults are nm, i686-w64-mingw32-objdump and c++filt).
#
# To regenerate a checked-in list after a deliberate change of the interface,
# build the matching target and write the output over it, e.g.
#   cmake/export-list.sh build/default/libtelvar.so > tests/abi/libtelvar.so.x86_64.txt
set -euo pipefail

if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 <libtelvar.so | telvar.dll>" >&2
  exit 2
fi
library="$1"

# A mangled name is kept when what it names is nested in Telvar: the prefix
# tells, past the special names (vtable, VTT, typeinfo and its name,
# construction vtable, thunks, guard variable, local static) and the
# qualifiers. The demangled text would not: a std template function instance
# begins with its result type, which may be Telvar's. A DLL exports only what
# is marked for export, so there every name is kept: anything else that
# appears in its table is a change to see.
kept='^_Z(T[VITSC]|TT|T[hvc][hvn0-9_]*|GV|Z)?N?[rVKRO]*6Telvar'
if [ "$(head -c 2 "${library}")" = "MZ" ]; then
  names="$("${OBJDUMP:-i686-w64-mingw32-objdump}" -p "${library}" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk 'NR > 1 && NF { print $NF }')"
  kept='^_Z'
else
  names="$("${NM:-nm}" -D --defined-only -P "${library}" | awk '{ print $1 }')"
fi

{
  grep -v '^_Z' <<< "${names}" || true
  { grep -E "${kept}" <<< "${names}" || true; } | "${CXXFILT:-c++filt}"
} | sed '/^$/d' | LC_ALL=C sort
