// Parsing JSON text that comes from outside the library (deployment requests,
// device descriptions from the host).
#pragma once

#include <rapidjson/document.h>

namespace Telvar {

// Parses `text` into `document`; false when it is not one JSON document or
// holds a number whose count of digits after the point plus the size of its
// exponent, whichever its sign, is more than a thousand million. RapidJSON
// 1.1.0 adds the two in an int, which overflows there and then indexes its
// table of powers of ten out of bounds. Such a number is refused whatever its
// value: mostly 0 or infinity ("1e1000000001"), but also 1.0 written as "0.",
// 500,000,000 zeros and "1e500000001". One whose value is neither 0 nor
// infinity is written with at least 499,999,847 digits.
bool parseOutsideJson(rapidjson::Document& document, const char* text);

}  // namespace Telvar
