// Export and calling-convention macros and the argument word shared by the
// library, hosts and plug-ins.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#  if defined(TELVAR_BUILDING)
#    define TELVAR_API __declspec(dllexport)
#  else
#    define TELVAR_API __declspec(dllimport)
#  endif
#else
#  define TELVAR_API __attribute__((visibility("default")))
#endif

// Internal members of an exported class: kept out of the ELF export table.
// MinGW exports a dllexport class whole, so there it marks nothing.
#if defined(_WIN32)
#  define TELVAR_LOCAL
#else
#  define TELVAR_LOCAL __attribute__((visibility("hidden")))
#endif

// Callbacks that plug-ins call into the library (and that the library calls in
// the host) use the standard callback convention: the callee removes the
// arguments on 32-bit x86. Elsewhere the platform has one convention only.
#if defined(__i386__) || defined(_M_IX86)
#  if defined(_MSC_VER)
#    define TELVAR_CALLBACK __stdcall
#  else
#    define TELVAR_CALLBACK __attribute__((stdcall))
#  endif
#else
#  define TELVAR_CALLBACK
#endif

namespace Telvar {

// One untyped argument word of the plug-in interface: a 32-bit stack word on
// 32-bit builds, wide enough for a pointer on 64-bit ones.
using ArgWord = std::uintptr_t;

// The opaque value a device plug-in's "createDevice" returns.
using DevHandle = void*;

}  // namespace Telvar
