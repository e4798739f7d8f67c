// The discovery registry: registration, listing, uses and removal.
#include "telvar/DiscMethStore.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "platform/platform.h"
#include "pluginhost/RegistryList.h"

namespace Telvar {

namespace {
using GetDiscNameFn = void (*)(char* buffer, std::int32_t size);

// One name buffer for every discovery registration of the process; loading's
// lock keeps registrations one at a time.
char discoveryNameBuffer[64];
}  // namespace

// --- DiscRef ----------------------------------------------------------------

DiscRef::DiscRef(std::string methodName, void* moduleHandle)
    : name(std::move(methodName)), module(moduleHandle) {}

DiscInterfWrap* DiscRef::acquire() {
    if (DiscInterfWrap* table = takeUse()) return table;
    return bindTaken();
}

DiscInterfWrap* DiscRef::takeUse() {
    std::lock_guard<std::mutex> guard(lock);
    ++useCount;
    return interfWrap.get();
}

// The use taken keeps the entry and its library, so the look-ups (which take
// the system loader's lock) run with no lock of the library held.
DiscInterfWrap* DiscRef::bindTaken() {
    std::shared_ptr<DiscInterfWrap> fresh;
    try {
        fresh = std::make_shared<DiscInterfWrap>();
    } catch (...) {
        release();
        throw;
    }
    fresh->DFind = reinterpret_cast<DiscInterfWrap::DFindFn>(platform::findSymbol(module, "DFind"));
    fresh->DRelease =
        reinterpret_cast<DiscInterfWrap::DReleaseFn>(platform::findSymbol(module, "DRelease"));
    fresh->DUpdateNetCfg = reinterpret_cast<DiscInterfWrap::DUpdateNetCfgFn>(
        platform::findSymbol(module, "DUpdateNetCfg"));
    fresh->DSendBlink =
        reinterpret_cast<DiscInterfWrap::DSendBlinkFn>(platform::findSymbol(module, "DSendBlink"));
    fresh->DIdentityResponseService = reinterpret_cast<DiscInterfWrap::DIdentityResponseServiceFn>(
        platform::findSymbol(module, "DIdentityResponseService"));
    std::lock_guard<std::mutex> guard(lock);
    if (!interfWrap) interfWrap = std::move(fresh);
    return interfWrap.get();
}

void DiscRef::release() {
    std::shared_ptr<DiscInterfWrap> table;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (--useCount != 0) return;
        table = std::move(interfWrap);
    }
    // "DRelease" runs outside the entry's lock.
    if (table && table->DRelease != nullptr) table->DRelease();
}

int DiscRef::getUseCount() const {
    std::lock_guard<std::mutex> guard(lock);
    return useCount;
}

// --- DiscMethStore ----------------------------------------------------------

DiscMethStore::DiscMethStore(PluginMan* manager) : owner(manager) {}

DiscMethStore::~DiscMethStore() = default;

// The list is walked under the store's lock, which is let go around each
// release: a "DRelease" may call back in. Nothing removes an entry meanwhile,
// as no loading or unloading runs while the manager goes.
void DiscMethStore::releaseOneUseEach() {
    std::unique_lock<std::mutex> guard(lock);
    for (std::list<DiscRef>* entries : {&discoverers, &withdrawn}) {
        for (DiscRef& entry : *entries) {
            guard.unlock();
            entry.release();
            guard.lock();
        }
    }
}

void DiscMethStore::addDiscoverer(void* module) {
    const auto getName =
        reinterpret_cast<GetDiscNameFn>(platform::findSymbol(module, "GetDiscName"));
    // Without its name entry a plug-in can offer no method anyone could ask for.
    if (getName == nullptr) return;
    // Cleared whole, so that a plug-in writing fewer bytes than it claims
    // cannot bring back an earlier plug-in's name.
    std::memset(discoveryNameBuffer, 0, sizeof discoveryNameBuffer);
    getName(discoveryNameBuffer, sizeof discoveryNameBuffer);
    std::string name(discoveryNameBuffer,
                     strnlen(discoveryNameBuffer, sizeof discoveryNameBuffer - 1));
    std::lock_guard<std::mutex> guard(lock);
    discoverers.emplace_back(std::move(name), module);
}

bool DiscMethStore::removePlugin(void* module) {
    std::lock_guard<std::mutex> guard(lock);
    return removeModuleEntries(discoverers, module);
}

void DiscMethStore::withdrawPlugin(void* module) {
    std::lock_guard<std::mutex> guard(lock);
    withdrawModuleEntries(discoverers, withdrawn, module);
}

bool DiscMethStore::withdrawnInUse(void* module) {
    std::lock_guard<std::mutex> guard(lock);
    return withdrawnStillInUse(withdrawn, module);
}

std::vector<std::string> DiscMethStore::enumDiscoverers() const {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> names;
    for (const DiscRef& entry : discoverers) names.push_back(entry.getName());
    return names;
}

int DiscMethStore::listDiscoverers(std::vector<std::string>& names) const {
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = discoverers.rbegin(); it != discoverers.rend(); ++it) names.push_back(it->getName());
    return static_cast<int>(discoverers.size());
}

DiscRef* DiscMethStore::findLocked(const char* name) { return lastNamed(discoverers, name); }

DiscRef* DiscMethStore::findDiscoverer(const char* name) {
    std::lock_guard<std::mutex> guard(lock);
    return findLocked(name);
}

// Lock order: store, then entry; neither is held while symbols are looked up.
DiscInterfWrap* DiscMethStore::acquireDiscoverer(const char* name) {
    DiscRef* entry = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        entry = findLocked(name);
        if (entry == nullptr) return nullptr;
        if (DiscInterfWrap* table = entry->takeUse()) return table;
    }
    return entry->bindTaken();
}

}  // namespace Telvar
