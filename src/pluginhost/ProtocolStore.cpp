// The protocol registry and the protocol callbacks of device plug-ins.
#include "telvar/ProtocolStore.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "pluginhost/RegistryList.h"
#include "telvar/PluginMan.h"

namespace Telvar {

namespace {
using GetProtocolNameFn = void (*)(char* buffer, std::int32_t size);

// One name buffer for every protocol registration of the process.
char protocolNameBuffer[64];
}  // namespace

void ProtInterfWrap::bindEntries(const ProtocolRef& protocol) {
#define TELVAR_BIND_PROTOCOL(name) \
    name = reinterpret_cast<Entry>(platform::findSymbol(protocol.getModule(), #name));
    TELVAR_PROTOCOL_ENTRIES(TELVAR_BIND_PROTOCOL)
#undef TELVAR_BIND_PROTOCOL
}

// --- ProtocolRef ------------------------------------------------------------

ProtocolRef::ProtocolRef(std::string protocolName, void* moduleHandle)
    : name(std::move(protocolName)), module(moduleHandle) {}

ProtInterfWrap* ProtocolRef::acquire() {
    if (ProtInterfWrap* table = takeUse()) return table;
    return bindTaken();
}

ProtInterfWrap* ProtocolRef::takeUse() {
    std::lock_guard<std::mutex> guard(lock);
    ++useCount;
    return interfWrap.get();
}

// The use taken keeps the entry filed and its library loaded, so the look-ups
// can run with no lock held: the system loader's lock, which they take, is
// held while a plug-in's static destructors run, and those may give a
// protocol back.
ProtInterfWrap* ProtocolRef::bindTaken() {
    std::shared_ptr<ProtInterfWrap> fresh;
    try {
        fresh = std::make_shared<ProtInterfWrap>();
        fresh->bindEntries(*this);
    } catch (...) {
        release();
        throw;
    }
    std::lock_guard<std::mutex> guard(lock);
    if (!interfWrap) interfWrap = std::move(fresh);
    return interfWrap.get();
}

void ProtocolRef::release() {
    std::lock_guard<std::mutex> guard(lock);
    // A give-back without a matching use would free a table another device
    // plug-in still holds.
    if (useCount == 0) return;
    if (--useCount == 0) interfWrap.reset();
}

bool ProtocolRef::dropUseKeepingTable() {
    std::lock_guard<std::mutex> guard(lock);
    if (useCount == 0) return false;
    --useCount;
    return true;
}

int ProtocolRef::getUseCount() const {
    std::lock_guard<std::mutex> guard(lock);
    return useCount;
}

// --- ProtocolStore ----------------------------------------------------------

ProtocolStore::ProtocolStore(PluginMan* manager) : owner(manager) {}

ProtocolStore::~ProtocolStore() = default;

void ProtocolStore::addProtocol(void* module) {
    protocolNameBuffer[0] = '\0';
    const auto getName =
        reinterpret_cast<GetProtocolNameFn>(platform::findSymbol(module, "GetProtocolName"));
    if (getName == nullptr) return;
    getName(protocolNameBuffer, sizeof protocolNameBuffer);
    std::string name(protocolNameBuffer, strnlen(protocolNameBuffer, sizeof protocolNameBuffer - 1));
    std::lock_guard<std::mutex> guard(lock);
    protocols.emplace_back(std::move(name), module);
}

bool ProtocolStore::removePlugin(void* module) {
    std::lock_guard<std::mutex> guard(lock);
    return removeModuleEntries(protocols, module);
}

void ProtocolStore::withdrawPlugin(void* module) {
    std::lock_guard<std::mutex> guard(lock);
    withdrawModuleEntries(protocols, withdrawn, module);
}

// A withdrawn entry stays, table and library, while any entry of its name is
// in use: a give-back names no entry, so one meant for a later entry of the
// name may have been counted against it while its own holder still calls it.
bool ProtocolStore::withdrawnInUse(void* module) {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> idleNames;
    for (const ProtocolRef& entry : withdrawn)
        if (nameUsesLocked(entry.getName()) == 0) idleNames.push_back(entry.getName());
    withdrawn.remove_if([&idleNames](const ProtocolRef& entry) {
        return std::find(idleNames.begin(), idleNames.end(), entry.getName()) != idleNames.end();
    });
    return std::any_of(withdrawn.begin(), withdrawn.end(),
                       [module](const ProtocolRef& entry) { return entry.getModule() == module; });
}

int ProtocolStore::nameUsesLocked(const std::string& name) const {
    int uses = 0;
    for (const std::list<ProtocolRef>* entries : {&protocols, &withdrawn})
        for (const ProtocolRef& entry : *entries)
            if (entry.getName() == name) uses += entry.getUseCount();
    return uses;
}

ProtocolRef* ProtocolStore::findLocked(const char* name) { return lastNamed(protocols, name); }

ProtocolRef* ProtocolStore::findProtocol(const char* name) {
    std::lock_guard<std::mutex> guard(lock);
    return findLocked(name);
}

std::vector<std::string> ProtocolStore::enumProtocols() const {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> names;
    for (const ProtocolRef& entry : protocols) names.push_back(entry.getName());
    return names;
}

// Lock order: store, then entry; neither is held while symbols are looked up.
ProtInterfWrap* ProtocolStore::acquireProtocol(const char* name) {
    ProtocolRef* entry = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        entry = findLocked(name);
        if (entry == nullptr) return nullptr;
        if (ProtInterfWrap* table = entry->takeUse()) return table;
    }
    return entry->bindTaken();
}

void ProtocolStore::releaseProtocol(const char* name) {
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = withdrawn.rbegin(); it != withdrawn.rend(); ++it) {
        // The withdrawn table is kept: its holder may not be the one giving back.
        if (it->getName() == name && it->dropUseKeepingTable()) return;
    }
    if (ProtocolRef* entry = findLocked(name)) entry->release();
}

// --- the callbacks handed to device plug-ins --------------------------------

ProtInterfWrap* TELVAR_CALLBACK getProtocol(void* context, const char* name) noexcept {
    if (context == nullptr || name == nullptr) return nullptr;
    try {
        return static_cast<PluginMan*>(context)->protocols().acquireProtocol(name);
    } catch (...) {
        return nullptr;
    }
}
static_assert(noexcept(getProtocol(nullptr, nullptr)), "no exception reaches a plug-in");

void TELVAR_CALLBACK releaseProtocol(void* context, const char* name) noexcept {
    if (context == nullptr || name == nullptr) return;
    try {
        static_cast<PluginMan*>(context)->protocols().releaseProtocol(name);
    } catch (...) {
        // Only the store's mutex can fail here; the use then stays counted.
    }
}
static_assert(noexcept(releaseProtocol(nullptr, nullptr)), "no exception reaches a plug-in");

}  // namespace Telvar
