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
    // Copies are made and dropped, never assigned.
    Plugin& operator=(const Plugin& other) = delete;
    ~Plugin();

    // Only for a Plugin that holds a module.
    int getEngineVersion() const;

    void* getModule() const { return module; }
    std::uint8_t getType() const { return type; }
    std::uint8_t getCount() const { return count; }

private:
    friend class PluginMan;

    // Calls the registration entries and files the plug-in's offers; false
    // when the version or the kind is refused. Exceptions of the plug-in's
    // entries pass on.
    TELVAR_LOCAL bool addToStores(PluginMan& manager);
    // False while an entry of the plug-in is in use.
    TELVAR_LOCAL bool removeFromStores(PluginMan& manager);
    // Takes the plug-in's entries out of lookup at once; the ones in use stay
    // valid until their uses end.
    TELVAR_LOCAL void withdrawFromStores(PluginMan& manager);
    // Whether an entry withdrawn from the plug-in's registry is still in use.
    TELVAR_LOCAL bool withdrawnInUse(PluginMan& manager);
    TELVAR_LOCAL void drop();

    void* module = nullptr;
    GetEngineVersionFn getEngineVersionFn = nullptr;
    RegisterPluginFn registerPluginFn = nullptr;
    int* refCount = nullptr;
    std::uint8_t type = 0;
    std::uint8_t count = 0;
};

}  // namespace Telvar
