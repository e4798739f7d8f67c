// The protocol registry and the protocol callbacks of device plug-ins.
#include "telvar/ProtocolStore.h"

#include <cstring>
#include <iterator>

#include "platform/platform.h"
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
    try {
        return bindTaken();
    } catch (...) {
        release();
        throw;
    }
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
    auto fresh = std::make_shared<ProtInterfWrap>();
    fresh->bindEntries(*this);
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

bool ProtocolRef::settleTable(bool earlierInUse) {
    std::lock_guard<std::mutex> guard(lock);
    if (useCount == 0 && !earlierInUse) interfWrap.reset();
    return useCount != 0;
}

int ProtocolRef::getUseCount() const {
    std::lock_guard<std::mutex> guard(lock);
    return useCount;
}

// --- ProtocolStore ----------------------------------------------------------

// Why the rule of idleLocked is enough: every getProtocol counts a use on the
// entry whose table it hands out, and every give-back takes one from the last
// entry of the name that has a use. So, over the entries of one name in
// registration order, the uses counted on the first k entries are never fewer
// than the holders of those entries' tables, for every k; an entry with a
// holder always has a use on itself or on an earlier entry. Entries therefore
// keep their place in the list while withdrawn.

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

bool ProtocolStore::idleLocked(const ProtocolRef& entry) const {
    for (const ProtocolRef& other : protocols) {
        if (other.getName() == entry.getName() && other.getUseCount() != 0) return false;
        if (&other == &entry) return true;
    }
    return true;
}

void ProtocolStore::settleTablesLocked(const std::string& name) {
    bool earlierInUse = false;
    for (ProtocolRef& entry : protocols)
        if (entry.getName() == name && entry.settleTable(earlierInUse)) earlierInUse = true;
}

// One library may be filed under two path texts, so the module may have
// several filed entries; they go together.
bool ProtocolStore::removePlugin(void* module) {
    std::lock_guard<std::mutex> guard(lock);
    const auto filedOf = [module](const ProtocolRef& entry) {
        return !entry.withdrawn && entry.getModule() == module;
    };
    for (const ProtocolRef& entry : protocols)
        if (filedOf(entry) && !idleLocked(entry)) return false;
    protocols.remove_if(filedOf);
    return true;
}

void ProtocolStore::withdrawPlugin(void* module) {
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = protocols.begin(); it != protocols.end();) {
        const auto next = std::next(it);
        if (!it->withdrawn && it->getModule() == module) {
            if (idleLocked(*it))
                protocols.erase(it);
            else
                it->withdrawn = true;
        }
        it = next;
    }
}

bool ProtocolStore::withdrawnInUse(void* module) {
    std::lock_guard<std::mutex> guard(lock);
    bool moduleStays = false;
    for (auto it = protocols.begin(); it != protocols.end();) {
        const auto next = std::next(it);
        if (it->withdrawn) {
            if (idleLocked(*it))
                protocols.erase(it);
            else if (it->getModule() == module)
                moduleStays = true;
        }
        it = next;
    }
    return moduleStays;
}

ProtocolRef* ProtocolStore::findLocked(const char* name) {
    ProtocolRef* found = nullptr;
    for (ProtocolRef& entry : protocols)
        if (!entry.withdrawn && entry.getName() == name) found = &entry;
    return found;
}

ProtocolRef* ProtocolStore::findProtocol(const char* name) {
    std::lock_guard<std::mutex> guard(lock);
    return findLocked(name);
}

std::vector<std::string> ProtocolStore::enumProtocols() const {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> names;
    for (const ProtocolRef& entry : protocols)
        if (!entry.withdrawn) names.push_back(entry.getName());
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
    try {
        return entry->bindTaken();
    } catch (...) {
        // The caller gets no table: its use goes back as any other does.
        releaseProtocol(name);
        throw;
    }
}

void ProtocolStore::releaseProtocol(const char* name) {
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = protocols.rbegin(); it != protocols.rend(); ++it) {
        if (it->getName() == name && it->dropUseKeepingTable()) {
            settleTablesLocked(it->getName());
            return;
        }
    }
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
