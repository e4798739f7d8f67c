// POSIX only: folder search and full paths.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/platform.h"

namespace Telvar {
namespace platform {

std::vector<std::string> findFiles(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    if (folder.empty()) return names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

namespace {

std::string currentDirectory() {
    std::vector<char> buffer(256);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

std::string fullPath(const std::string& folder) {
    if (folder.empty()) return {};
    std::string joined = folder;
    if (folder.front() != '/') {
        const std::string cwd = currentDirectory();
        if (cwd.empty()) return {};
        joined = cwd + "/" + folder;
    }
    // Fold "." and ".." lexically, as the Windows call does, without touching
    // the file system; keep a trailing separator.
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= joined.size()) {
        std::string::size_type end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    if (result.empty() || joined.back() == '/') result += "/";
    return result;
}

}  // namespace platform
}  // namespace Telvar
