// Windows only: conversion between UTF-8 and UTF-16 that drops what cannot be
// converted, where the system's converters would put U+FFFD in its place.
#include "platform/windows/WideText.h"

#include <cwchar>

namespace Telvar {
namespace platform {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one code point at `at`; false (with `length` 1) for an invalid,
// overlong or surrogate sequence.
bool decodeUtf8(const std::string& text, std::size_t at, char32_t& codePoint,
                std::size_t& length) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    length = 1;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    if (at + length > text.size()) {
        length = 1;
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if (!isContinuation(next)) {
            length = 1;
            return false;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        length = 1;
        return false;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

bool isHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::wstring toWide(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t codePoint = 0;
        std::size_t length = 1;
        if (decodeUtf8(text, at, codePoint, length)) {
            if (codePoint < 0x10000) {
                out += static_cast<wchar_t>(codePoint);
            } else {
                codePoint -= 0x10000;
                out += static_cast<wchar_t>(0xD800 + (codePoint >> 10));
                out += static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF));
            }
        }
        at += length;
    }
    return out;
}

std::string toUtf8(const wchar_t* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t at = 0; at < length; ++at) {
        const wchar_t unit = text[at];
        if (isHighSurrogate(unit)) {
            if (at + 1 < length && isLowSurrogate(text[at + 1])) {
                appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) +
                                    (char32_t(text[at + 1]) - 0xDC00));
                ++at;
            }
        } else if (!isLowSurrogate(unit)) {
            appendUtf8(out, static_cast<char32_t>(unit));
        }
    }
    return out;
}

std::string toUtf8(const wchar_t* text) { return toUtf8(text, std::wcslen(text)); }

}  // namespace platform
}  // namespace Telvar
