// Windows only: folder search and full paths.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "platform/platform.h"
#include "platform/windows/WideText.h"

namespace Telvar {
namespace platform {

std::vector<std::string> findFiles(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    if (folder.empty()) return names;
    const std::wstring pattern = toWide(folder + pathSeparator + "*" + suffix);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(toUtf8(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::string fullPath(const std::string& folder) {
    if (folder.empty()) return {};
    const std::wstring wide = toWide(folder);
    // The call answers the size it needs, terminator included, when the
    // buffer is too small; grow to that and ask again.
    std::vector<wchar_t> buffer(255);
    while (true) {
        const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()),
                                              buffer.data(), nullptr);
        if (length == 0) return {};
        if (length < buffer.size()) return toUtf8(buffer.data(), length);
        buffer.resize(length);
    }
}

}  // namespace platform
}  // namespace Telvar
