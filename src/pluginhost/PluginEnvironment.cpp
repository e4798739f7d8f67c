// The process environment that GStreamer-based plug-ins expect.
#include "pluginhost/PluginEnvironment.h"

#include <filesystem>

#include "platform/platform.h"

namespace Telvar {

namespace {

const char* const rootVariable = "GSTREAMER_1_0_ROOT_X86_64";

bool beginsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The new search path: the runtime's bin folder first, then the old entries,
// without those of an earlier runtime.
std::string searchPath(const std::string& base) {
    std::string path = base + platform::gstBinSuffix;
    std::string oldPath;
    if (!platform::getEnv("PATH", oldPath)) return path;
    std::string oldRoot;
    if (!platform::getEnv(rootVariable, oldRoot)) return path + platform::searchPathSeparator + oldPath;

    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type end = oldPath.find(platform::searchPathSeparator, start);
        const std::string entry =
            oldPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!beginsWith(entry, oldRoot)) path += platform::searchPathSeparator + entry;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return path;
}

}  // namespace

void preparePluginEnvironment(const std::string& folder) {
    // std::filesystem::absolute joins a relative folder to the working
    // directory and throws when that cannot be read.
    const std::filesystem::path absolute = folder.empty()
                                               ? std::filesystem::current_path()
                                               : std::filesystem::absolute(folder);
    const std::string base = absolute.string();
    const std::string path = searchPath(base);

    platform::setEnv("PATH", path);
    platform::setEnv(rootVariable, "");
    platform::setEnv("GST_PLUGIN_PATH", "");
    platform::setEnv("GST_PLUGIN_SYSTEM_PATH", "");
    platform::setEnv("GIO_MODULE_DIR", "");
    platform::setEnv("GST_SRC_BUILD_PATH", "");
    platform::setEnv(rootVariable, base + platform::gstRootSuffix);
    platform::setEnv("GST_PLUGIN_SYSTEM_PATH", base + platform::gstPluginSystemSuffix);
    platform::setEnv("GIO_MODULE_DIR", base + platform::gioModuleSuffix);
}

}  // namespace Telvar
