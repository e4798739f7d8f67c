// Parsing JSON text that comes from outside the library (deployment requests,
// device descriptions from the host).
#pragma once

#include <rapidjson/document.h>

namespace Telvar {

// Parses `text` into `document`; false when it is not one JSON document or
// holds a number whose exponent, counted with its fraction's digits, passes
// a thousand million. RapidJSON 1.1.0 adds the two in an int, which overflows
// there and then indexes its table of powers of ten out of bounds; no such
// number is a double other than 0 or infinity.
bool parseOutsideJson(rapidjson::Document& document, const char* text);

}  // namespace Telvar
