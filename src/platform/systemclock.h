// The one clock hook each platform folder implements.
#pragma once

#include <cstdint>

namespace Telvar {
namespace platform {

// System time in 100 ns units since 1601-01-01 UTC.
std::uint64_t systemFileTime();

}  // namespace platform
}  // namespace Telvar
