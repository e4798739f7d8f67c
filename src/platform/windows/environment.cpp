// Windows only: the process environment.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "platform/platform.h"

namespace Telvar {
namespace platform {

// Read from the system's block: the DLL search uses it, and it receives what
// is set through the C runtime as well as what is set directly.
bool getEnv(const char* name, std::string& value) {
    std::vector<char> buffer(256);
    while (true) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length =
            GetEnvironmentVariableA(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
        if (length < buffer.size()) {
            value.assign(buffer.data(), length);
            return true;
        }
        buffer.resize(length);
    }
}

// The C runtime keeps a copy of its own (getenv reads it), so both are set.
void setEnv(const char* name, const std::string& value) {
    _putenv_s(name, value.c_str());
    SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
}

}  // namespace platform
}  // namespace Telvar
