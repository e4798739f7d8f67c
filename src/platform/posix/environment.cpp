// POSIX only: the process environment.
#include <cstdlib>

#include "platform/platform.h"

namespace Telvar {
namespace platform {

bool getEnv(const char* name, std::string& value) {
    const char* text = std::getenv(name);
    if (text == nullptr) return false;
    value = text;
    return true;
}

void setEnv(const char* name, const std::string& value) {
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
}

}  // namespace platform
}  // namespace Telvar
