// The protocol registry and the protocol callbacks of device plug-ins.
#include "telvar/ProtocolStore.h"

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
    std::lock_guard<std::mutex> guard(lock);
    if (!interfWrap) {
        interfWrap = std::make_shared<ProtInterfWrap>();
        interfWrap->bindEntries(*this);
    }
    ++useCount;
    return interfWrap.get();
}

void ProtocolRef::release() {
    std::lock_guard<std::mutex> guard(lock);
    // A give-back without a matching use would free a table another device
    // plug-in still holds.
    if (useCount == 0) return;
    if (--useCount == 0) interfWrap.reset();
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

// Lock order: store, then entry. Taking the use under the store's mutex keeps
// a concurrent unload from destroying the entry between search and use.
ProtInterfWrap* ProtocolStore::acquireProtocol(const char* name) {
    std::lock_guard<std::mutex> guard(lock);
    ProtocolRef* entry = findLocked(name);
    return entry != nullptr ? entry->acquire() : nullptr;
}

void ProtocolStore::releaseProtocol(const char* name) {
    std::lock_guard<std::mutex> guard(lock);
    if (ProtocolRef* entry = findLocked(name)) entry->release();
}

// --- the callbacks handed to device plug-ins --------------------------------

ProtInterfWrap* TELVAR_CALLBACK getProtocol(void* context, const char* name) {
    if (context == nullptr || name == nullptr) return nullptr;
    return static_cast<PluginMan*>(context)->protocols().acquireProtocol(name);
}

void TELVAR_CALLBACK releaseProtocol(void* context, const char* name) {
    if (context == nullptr || name == nullptr) return;
    static_cast<PluginMan*>(context)->protocols().releaseProtocol(name);
}

}  // namespace Telvar
