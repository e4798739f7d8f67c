// The process environment that GStreamer-based plug-ins expect.
#pragma once

#include <string>

namespace Telvar {

// Points the search path and the GStreamer variables at the runtime kept
// under `folder`. Throws std::filesystem::filesystem_error, before changing
// anything, when the working directory cannot be read.
void preparePluginEnvironment(const std::string& folder);

}  // namespace Telvar
