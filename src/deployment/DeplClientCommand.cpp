// The deployment command processor's entry rules and dispatch, and the
// version command.
#include "deployment/DeplReply.h"
#include "telvar/PluginMan.h"

namespace Telvar {

int PluginMan::DeplClientCommand(std::string command, RequestParams params,
                                 const std::uint8_t* payload, int payloadSize, char* body,
                                 int bodySize, char* contentType, int contentTypeSize, int* status,
                                 char* auxText, int auxTextSize) {
    if (status == nullptr) return DevResult::InvalidData;
    *status = 500;
    if (body == nullptr || contentType == nullptr) return DevResult::InvalidData;
    writeReplyText(body, bodySize, "");
    writeReplyText(contentType, contentTypeSize, "");
    writeReplyText(auxText, auxTextSize, "");

    DeplReply reply{body, bodySize, contentType, contentTypeSize, status};
    if (command == "GetVersion")
        return jsonReply(reply, 200, "{\"version\":\"1.0.0.0\"}", DevResult::Success);
    if (command == "Blink") return blinkCommand(params, reply);
    if (command == "SetAddress") return setAddressCommand(params, reply);
    if (command == "Scan") return scanCommand(params, reply);
    if (command == "UpgradeStart") return upgradeStartCommand(params, payload, payloadSize, reply);
    if (command == "UpgradeChunk") return upgradeChunkCommand(params, payload, payloadSize, reply);
    if (command == "ChangePassword") return changePasswordCommand(params, reply);
    return DevResult::Success;
}

}  // namespace Telvar
