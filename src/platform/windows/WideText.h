// Windows only: UTF-8 text to the UTF-16 the system calls take, and back.
#pragma once

#include <cstddef>
#include <string>

namespace Telvar {
namespace platform {

// Invalid UTF-8 sequences are dropped.
std::wstring toWide(const std::string& text);
// Unpaired surrogates are dropped.
std::string toUtf8(const wchar_t* text, std::size_t length);
std::string toUtf8(const wchar_t* text);

}  // namespace platform
}  // namespace Telvar
