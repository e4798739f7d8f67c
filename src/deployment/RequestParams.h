// A deployment request's JSON object as a parameter list, and the reading of
// numeric parameter texts.
#pragma once

#include <cstdint>
#include <string>

#include "telvar/PluginMan.h"

namespace Telvar {

// The top-level string, number and boolean members of the request's object,
// in document order. Empty when the text is not one JSON object.
PluginMan::RequestParams parseRequestParams(const char* request);

// The text's leading decimal integer (white space, an optional sign, digits),
// 0 when it does not start so; held to the 32-bit range.
std::int32_t leadingInteger(const std::string& text);

}  // namespace Telvar
