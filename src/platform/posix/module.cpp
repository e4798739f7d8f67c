// POSIX only: loading shared objects.
#include <dlfcn.h>

#include <cerrno>

#include "platform/platform.h"

namespace Telvar {
namespace platform {

namespace {
thread_local int loadError = 0;
}

ModuleHandle loadModule(const std::string& path) {
    errno = 0;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) loadError = errno;
    return handle;
}

void* findSymbol(ModuleHandle module, const char* name) {
    return module == nullptr ? nullptr : dlsym(module, name);
}

void freeModule(ModuleHandle module) {
    if (module != nullptr) dlclose(module);
}

int lastError() { return loadError; }

}  // namespace platform
}  // namespace Telvar
