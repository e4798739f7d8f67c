// Windows only: loading DLLs.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/platform.h"
#include "platform/windows/WideText.h"

namespace Telvar {
namespace platform {

namespace {
thread_local int loadError = 0;
}

ModuleHandle loadModule(const std::string& path) {
    HMODULE module = LoadLibraryW(toWide(path).c_str());
    if (module == nullptr) loadError = static_cast<int>(GetLastError());
    return reinterpret_cast<ModuleHandle>(module);
}

void* findSymbol(ModuleHandle module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void freeModule(ModuleHandle module) {
    if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
}

int lastError() { return loadError; }

}  // namespace platform
}  // namespace Telvar
