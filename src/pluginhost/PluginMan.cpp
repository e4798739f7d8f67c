// The manager's life cycle and the loading and unloading of plug-ins.
#include "telvar/PluginMan.h"

#include <atomic>
#include <iterator>

#include "deployment/DeploymentContext.h"
#include "deployment/DeploymentWrapper.h"
#include "deployment/UploadCells.h"
#include "deployment/UpgradeSession.h"
#include "encryption/EncryptionEngine.h"
#include "platform/platform.h"
#include "pluginhost/PluginEnvironment.h"

namespace Telvar {

namespace {
// The manager; null while there is none and from the moment its destruction
// begins. Written without a lock by get_instance (the host's first call comes
// from one thread); cleared under `instanceLock`, which the upload callback
// holds while it uses the manager, so that a report on a plug-in thread never
// meets a manager being destroyed.
std::atomic<PluginMan*> instance{nullptr};
std::mutex instanceLock;

bool admittedByFlags(std::uint8_t type, int flags) {
    switch (static_cast<PluginType>(type)) {
        case PluginType::Device:
            return (flags & LoadDevice) != 0;
        case PluginType::Protocol:
            return (flags & LoadProtocol) != 0;
        case PluginType::Discovery:
            return (flags & LoadDiscovery) != 0;
        case PluginType::TextStream:
            return (flags & LoadTextStream) != 0;
    }
    return false;
}
}  // namespace

PluginMan* PluginMan::get_instance() {
    PluginMan* manager = instance.load();
    if (manager == nullptr) {
        manager = new PluginMan();
        instance.store(manager);
    }
    return manager;
}

void PluginMan::free_instance() {
    PluginMan* manager = nullptr;
    {
        const std::lock_guard<std::mutex> alive(instanceLock);
        manager = instance.exchange(nullptr);
    }
    if (manager == nullptr) return;
    delete manager;
    deplClientInstance = nullptr;
}

PluginMan* liveManager(std::unique_lock<std::mutex>& alive) {
    alive = std::unique_lock<std::mutex>(instanceLock);
    return instance.load();
}

PluginMan::PluginMan()
    : upgradeGeneration(newUploadGeneration()),
      deviceStore(this),
      protocolStore(this),
      discoveryStore(this) {
    deplContext = new DeploymentContext(this);
}

// The engine goes first, so that no record reaches a device object while the
// rest goes; then the open upgrade sessions, whose devices are released while
// their plug-ins are still loaded, and the discovery methods' last uses. The
// libraries are freed here, while the registries still exist: a plug-in may
// call back into them from the static destructors that run as its library
// goes.
PluginMan::~PluginMan() {
    delete encEngine;
    endOpenUpgradeSessions(*this);
    delete deplContext;
    deplContext = nullptr;
    discoveryStore.releaseOneUseEach();
    // Protocols leave lookup before any library goes: a device plug-in that
    // asks for one as it is unloaded gets none, since the protocol's library
    // may be gone already, while its give-back still reaches the entry.
    for (auto& entry : plugins)
        if (entry.second.getType() == static_cast<std::uint8_t>(PluginType::Protocol))
            entry.second.withdrawFromStores(*this);
    plugins.freeAll();
    refusedPlugins.clear();
    thrownPlugins.clear();
}

void PluginMan::PluginTable::freeAll() {
    while (!empty()) erase(std::prev(end()));
}

const CameraStore& PluginMan::getDeviceStore() const { return deviceStore; }
const ProtocolStore& PluginMan::getProtocolStore() const { return protocolStore; }
const DiscMethStore& PluginMan::getDiscoveryStore() const { return discoveryStore; }

// Lock order, outermost first: pluginsLock, a registry's mutex, a registry
// entry's mutex. pluginsLock is held across loading, registration and freeing
// a library, so the system loader's lock is taken inside it; no other library
// lock is held while symbols are looked up, since the loader's lock is held
// while a plug-in's static destructors run and those may call back in. What a
// plug-in can call (the protocol callbacks, the media and upload callbacks)
// never takes pluginsLock. The upload callback takes instanceLock, then
// upgradeLock; under either there is no loader call and no plug-in code.
bool PluginMan::loadPlugin(const char* path, int flags) {
    std::lock_guard<std::mutex> guard(pluginsLock);
    freeIdleRefused();
    // What a load that fails part-way needs is allocated before the library
    // is opened: room to hold it (holdThrown), and its table slot, so that
    // admitting it allocates nothing once its entries are filed.
    thrownPlugins.reserve(thrownPlugins.size() + 1);
    const auto [slot, fresh] = plugins.try_emplace(path, path);
    if (!fresh) return true;

    Plugin& plugin = slot->second;
    try {
        if (plugin.addToStores(*this)) {
            if (admittedByFlags(plugin.getType(), flags)) return true;
            // Another thread may have taken a freshly filed entry into use:
            // the entries leave lookup now, and the library stays until the
            // use ends.
            plugin.withdrawFromStores(*this);
            if (plugin.withdrawnInUse(*this)) refusedPlugins.push_back(plugin);
        }
    } catch (...) {
        // What was filed before the throw leaves lookup; uses taken of it
        // stay valid while the library is held.
        plugin.withdrawFromStores(*this);
        holdThrown(plugin);
        plugins.erase(slot);
        throw;
    }
    plugins.erase(slot);
    return false;
}

std::uint16_t PluginMan::unLoadPlugin(const char* path) {
    std::lock_guard<std::mutex> guard(pluginsLock);
    freeIdleRefused();
    const auto found = plugins.find(path);
    if (found == plugins.end()) return 1;
    if (!found->second.removeFromStores(*this)) return 0;
    plugins.erase(found);
    return 1;
}

void PluginMan::freeIdleRefused() {
    refusedPlugins.remove_if([this](Plugin& plugin) { return !plugin.withdrawnInUse(*this); });
}

void PluginMan::holdThrown(const Plugin& plugin) {
    for (const Plugin& held : thrownPlugins)
        if (held.getModule() == plugin.getModule()) return;  // the caller's copy goes
    thrownPlugins.push_back(plugin);
}

std::uint16_t PluginMan::loadAllPlugin(const char* folder, int flags) {
    const std::string folderText = folder != nullptr ? folder : "";
    preparePluginEnvironment(folderText);
    if (folderText.empty()) return 0;

    const std::vector<std::string> names =
        platform::findFiles(folderText, platform::pluginSuffix);
    if (names.empty()) return 0;
    const std::string base = platform::fullPath(folderText);
    if (base.empty()) return 0;

    std::uint16_t loaded = 0;
    for (const std::string& name : names) {
        const std::string path = base + platform::pathSeparator + name;
        if (loadPlugin(path.c_str(), flags)) ++loaded;
    }
    return loaded;
}

unsigned int PluginMan::EnumDev(CDeviceDescr* out) {
    std::vector<CDeviceDescr> models;
    deviceStore.enumCameraModels(models, nullptr);
    if (out != nullptr) std::copy(models.begin(), models.end(), out);
    return static_cast<unsigned int>(models.size());
}

bool PluginMan::IsDeviceSupported(const char* vendor, const char* model) {
    return deviceStore.GetCameraRef(vendor, model) != nullptr;
}

}  // namespace Telvar
