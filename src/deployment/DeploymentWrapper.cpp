// The deployment client's exported plain functions.
#include "deployment/DeploymentWrapper.h"

#include <cstring>

#include "deployment/DeplReply.h"
#include "deployment/RequestParams.h"
#include "telvar/DeploymentClient.h"
#include "telvar/PluginMan.h"

namespace Telvar {
PluginMan* deplClientInstance = nullptr;
}  // namespace Telvar

using Telvar::deplClientInstance;
using Telvar::PluginMan;

namespace {
constexpr int allPluginKinds = 255;
}  // namespace

extern "C" TELVAR_API int InitDeploymentClientWrapper(const char* pluginFolder) {
    try {
        deplClientInstance = PluginMan::get_instance();
        return deplClientInstance->loadAllPlugin(pluginFolder, allPluginKinds);
    } catch (...) {
        // The plug-ins loaded before the failure stay loaded.
        return -1;
    }
}

extern "C" TELVAR_API int ProcessDeploymentClientCommand(const char* command, const char* request,
                                                         const std::uint8_t* payload,
                                                         int payloadSize, char* body, int bodySize,
                                                         char* contentType, int contentTypeSize,
                                                         int* status, char* auxText,
                                                         int auxTextSize) {
    if (status == nullptr) return Telvar::DevResult::InvalidData;
    if (deplClientInstance == nullptr) {
        Telvar::writeReplyText(body, bodySize >= 16 ? bodySize : 0, "Not initialized");
        *status = 500;
        return -1;
    }
    try {
        return deplClientInstance->DeplClientCommand(
            command != nullptr ? command : "", Telvar::parseRequestParams(request), payload,
            payloadSize, body, bodySize, contentType, contentTypeSize, status, auxText,
            auxTextSize);
    } catch (...) {
        // Exhausted memory or an error raised by a plug-in: a failed command
        // with nothing half-written.
        *status = 500;
        Telvar::writeReplyText(body, bodySize, "");
        Telvar::writeReplyText(contentType, contentTypeSize, "");
        return Telvar::DevResult::InternalError;
    }
}

extern "C" TELVAR_API void FreeDeploymentClientWrapper() {
    try {
        PluginMan::free_instance();
    } catch (...) {
        // Destruction reports nothing to the caller.
    }
    deplClientInstance = nullptr;
}
