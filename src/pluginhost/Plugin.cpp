// One loaded plug-in library: loading, registration and filing out.
#include "telvar/Plugin.h"

#include <iostream>
#include <memory>

#include "platform/platform.h"
#include "telvar/PluginMan.h"

namespace Telvar {

namespace {
constexpr int acceptedEngineVersion = 22;
}

Plugin::Plugin(const std::string& path) {
    // Made before the library is opened, so that failing to make it leaves
    // nothing open.
    auto counter = std::make_unique<int>(1);
    module = platform::loadModule(path);
    if (module == nullptr) {
        const int code = platform::lastError();
        std::cerr << "Error loading DLL: " << path << " , code: " << code << std::endl;
        return;
    }
    getEngineVersionFn =
        reinterpret_cast<GetEngineVersionFn>(platform::findSymbol(module, "getEngineVersion"));
    registerPluginFn =
        reinterpret_cast<RegisterPluginFn>(platform::findSymbol(module, "registerPlugin"));
    if (getEngineVersionFn == nullptr || registerPluginFn == nullptr) {
        platform::freeModule(module);
        module = nullptr;
        getEngineVersionFn = nullptr;
        registerPluginFn = nullptr;
        return;
    }
    refCount = counter.release();
}

Plugin::Plugin(const Plugin& other)
    : module(other.module),
      getEngineVersionFn(other.getEngineVersionFn),
      registerPluginFn(other.registerPluginFn),
      refCount(other.refCount),
      type(other.type),
      count(other.count) {
    if (refCount != nullptr) ++*refCount;
}

Plugin::~Plugin() { drop(); }

void Plugin::drop() {
    if (refCount == nullptr) return;
    if (--*refCount == 0) {
        delete refCount;
        platform::freeModule(module);
    }
    refCount = nullptr;
    module = nullptr;
}

int Plugin::getEngineVersion() const { return getEngineVersionFn(); }

bool Plugin::addToStores(PluginMan& manager) {
    if (registerPluginFn == nullptr) return false;
    if (getEngineVersionFn() != acceptedEngineVersion) return false;
    registerPluginFn(&type, &count);
    switch (static_cast<PluginType>(type)) {
        case PluginType::Protocol:
            count = 1;
            manager.protocols().addProtocol(module);
            return true;
        case PluginType::Discovery:
            count = 1;
            manager.discoveries().addDiscoverer(module);
            return true;
        case PluginType::Device:
            for (int i = 0; i < count; ++i) manager.devices().addDeviceModel(module, i);
            return true;
        case PluginType::TextStream:
            for (int i = 0; i < count; ++i) manager.devices().addTextStreamModel(module, i);
            return true;
    }
    return false;
}

bool Plugin::removeFromStores(PluginMan& manager) {
    switch (static_cast<PluginType>(type)) {
        case PluginType::Protocol:
            return manager.protocols().removePlugin(module);
        case PluginType::Device:
        case PluginType::TextStream:
            return manager.devices().removePlugin(module);
        case PluginType::Discovery:
            return manager.discoveries().removePlugin(module);
    }
    return false;
}

void Plugin::withdrawFromStores(PluginMan& manager) {
    switch (static_cast<PluginType>(type)) {
        case PluginType::Protocol:
            return manager.protocols().withdrawPlugin(module);
        case PluginType::Device:
        case PluginType::TextStream:
            return manager.devices().withdrawPlugin(module);
        case PluginType::Discovery:
            return manager.discoveries().withdrawPlugin(module);
    }
}

bool Plugin::withdrawnInUse(PluginMan& manager) {
    switch (static_cast<PluginType>(type)) {
        case PluginType::Protocol:
            return manager.protocols().withdrawnInUse(module);
        case PluginType::Device:
        case PluginType::TextStream:
            return manager.devices().withdrawnInUse(module);
        case PluginType::Discovery:
            return manager.discoveries().withdrawnInUse(module);
    }
    return false;
}

}  // namespace Telvar
