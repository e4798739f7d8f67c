// The reply of a deployment command: the caller's buffers and how texts are
// written into them.
#pragma once

#include <string>

#include "telvar/PluginMan.h"

namespace Telvar {

struct PluginMan::DeplReply {
    char* body;
    int bodySize;
    char* contentType;
    int contentTypeSize;
    int* status;
};

// Replaces a buffer's text: the text with its NUL when that fits the size,
// otherwise the empty text (nothing at all in a buffer of no bytes).
void writeReplyText(char* buffer, int size, const std::string& text);

// Status, body and the content type "application/json"; returns `result`.
int jsonReply(PluginMan::DeplReply& reply, int status, const std::string& body, int result);
// Status, {"error":"<error>"} and "application/json"; returns `result`.
int errorReply(PluginMan::DeplReply& reply, int status, const char* error, int result);

}  // namespace Telvar
