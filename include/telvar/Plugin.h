// One loaded plug-in library, shared by its copies.
#pragma once

#include <cstdint>
#include <string>

#include "telvar/Export.h"

namespace Telvar {

class PluginMan;

// The kind a plug-in reports through "registerPlugin".
enum class PluginType : std::uint8_t {
    Protocol = 10,
    Device = 20,
    Discovery = 30,
    TextStream = 40,
};

// The kinds that loading keeps.
enum PluginLoadFlags : int {
    LoadDevice = 1,
    LoadProtocol = 2,
    LoadDiscovery = 4,
    LoadTextStream = 8,
    LoadAll = 255,
};

class TELVAR_API Plugin {
public:
    using GetEngineVersionFn = int (*)();
    using RegisterPluginFn = void (*)(std::uint8_t* type, std::uint8_t* count);

    Plugin() = default;
    explicit Plugin(const std::string& path);
    Plugin(const Plugin& other);
    Plugin& operator=(const Plugin& other);
    ~Plugin();

    // Only for a Plugin that holds a module.
    int getEngineVersion() const;

    void* getModule() const { return module; }
    std::uint8_t getType() const { return type; }
    std::uint8_t getCount() const { return count; }

    // Calls the registration entries and files the plug-in's offers; false
    // when the version or the kind is refused. Exceptions of the plug-in's
    // entries pass on.
    bool addToStores(PluginMan& manager);
    // False while an entry of the plug-in is in use.
    bool removeFromStores(PluginMan& manager);

private:
    void drop();

    void* module = nullptr;
    GetEngineVersionFn getEngineVersionFn = nullptr;
    RegisterPluginFn registerPluginFn = nullptr;
    int* refCount = nullptr;
    std::uint8_t type = 0;
    std::uint8_t count = 0;
};

}  // namespace Telvar
