// Windows only: the platform constants.
#include "platform/platform.h"

namespace Telvar {
namespace platform {

const char pathSeparator = '\\';
const char searchPathSeparator = ';';
const char* const pluginSuffix = ".dll";
const char* const gstBinSuffix = "\\gstreamer\\1.0\\x86_64\\bin";
const char* const gstRootSuffix = "\\gstreamer\\1.0\\x86_64\\";
const char* const gstPluginSystemSuffix = "\\gstreamer\\1.0\\x86_64\\lib\\gstreamer-1.0";
const char* const gioModuleSuffix = "\\gstreamer\\1.0\\x86_64\\lib\\gio\\modules";

}  // namespace platform
}  // namespace Telvar
