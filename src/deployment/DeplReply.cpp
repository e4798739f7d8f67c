// Writing reply texts under the fit rule.
#include "deployment/DeplReply.h"

#include <cstring>

namespace Telvar {

void writeReplyText(char* buffer, int size, const std::string& text) {
    if (buffer == nullptr || size <= 0) return;
    if (static_cast<long long>(text.size()) + 1 <= size)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    else
        buffer[0] = '\0';
}

int jsonReply(PluginMan::DeplReply& reply, int status, const std::string& body, int result) {
    *reply.status = status;
    writeReplyText(reply.body, reply.bodySize, body);
    writeReplyText(reply.contentType, reply.contentTypeSize, "application/json");
    return result;
}

int errorReply(PluginMan::DeplReply& reply, int status, const char* error, int result) {
    return jsonReply(reply, status, std::string("{\"error\":\"") + error + "\"}", result);
}

}  // namespace Telvar
