// The protocol registry and the protocol tables lent to device plug-ins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "telvar/Export.h"

#define TELVAR_PROTOCOL_ENTRIES(X)                                                             \
    X(PCreateProtocol) X(PIsKeyFrame) X(PGetName) X(PGetIP) X(PGetPort) X(PGetUser)            \
    X(PSetServerCertificateFilename) X(PConnect) X(PSetToDisconnect) X(PDisconnect)            \
    X(PForceKeyFrame) X(PQuit) X(PSetVideoClbk) X(PSetAudioClbk) X(PSetDisconnClbk)            \
    X(PSetDomeDataClbk) X(PSetAliveClbk) X(PSetAlarmClbk) X(PSetAuxClbk)                       \
    X(PSetConfigChangedClbk) X(PSetMetaDataClbk) X(PSetLogClbk) X(PIsConnected) X(PSendMsg)   \
    X(PRequAlarmAuxStat) X(PSetAuxValue)

namespace Telvar {

class PluginMan;
class ProtocolRef;

// A protocol plug-in's entries as device plug-ins receive them; null where
// the plug-in exports no such name. The library never calls through it.
struct ProtInterfWrap {
    using Entry = void (*)();
#define TELVAR_PROTOCOL_SLOT(name) Entry name;
    TELVAR_PROTOCOL_ENTRIES(TELVAR_PROTOCOL_SLOT)
#undef TELVAR_PROTOCOL_SLOT

    void bindEntries(const ProtocolRef& protocol);
};
static_assert(sizeof(ProtInterfWrap) == 26 * sizeof(void*), "ProtInterfWrap layout");
#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(ProtInterfWrap) == 104, "ProtInterfWrap layout");
static_assert(offsetof(ProtInterfWrap, PSetDisconnClbk) == 56, "ProtInterfWrap layout");
static_assert(offsetof(ProtInterfWrap, PSetLogClbk) == 84, "ProtInterfWrap layout");
static_assert(offsetof(ProtInterfWrap, PSetAuxValue) == 100, "ProtInterfWrap layout");
#endif

// The two callbacks that "SetProtInt" hands to device plug-ins. They never
// let an exception into the plug-in: a failure answers null, or does nothing.
using GetProtocolClbk = ProtInterfWrap*(TELVAR_CALLBACK*)(void* context, const char* name);
using ReleaseProtocolClbk = void(TELVAR_CALLBACK*)(void* context, const char* name);
ProtInterfWrap* TELVAR_CALLBACK getProtocol(void* context, const char* name) noexcept;
void TELVAR_CALLBACK releaseProtocol(void* context, const char* name) noexcept;

// One registered protocol.
class TELVAR_API ProtocolRef {
public:
    ProtocolRef(std::string protocolName, void* moduleHandle);
    ProtocolRef(const ProtocolRef&) = delete;
    ProtocolRef& operator=(const ProtocolRef&) = delete;

    // Binds the table (with no lock held) when there is none.
    ProtInterfWrap* acquire();
    // A give-back at a use count of 0 is ignored.
    void release();

    const std::string& getName() const { return name; }
    void* getModule() const { return module; }
    int getUseCount() const;

private:
    friend class ProtocolStore;
    // One use counted, and the table when one is bound.
    TELVAR_LOCAL ProtInterfWrap* takeUse();
    // Binds a fresh table for a use already taken and publishes it, unless
    // another first use published one meanwhile. Gives the use back if
    // binding throws.
    TELVAR_LOCAL ProtInterfWrap* bindTaken();
    // Gives one use back, if there is one, and keeps the table.
    TELVAR_LOCAL bool dropUseKeepingTable();

    std::string name;
    void* module;
    std::shared_ptr<ProtInterfWrap> interfWrap;
    std::int32_t useCount = 0;
    mutable std::mutex lock;
};

class TELVAR_API ProtocolStore {
public:
    explicit ProtocolStore(PluginMan* manager);
    ProtocolStore(const ProtocolStore&) = delete;
    ProtocolStore& operator=(const ProtocolStore&) = delete;
    ~ProtocolStore();

    void addProtocol(void* module);
    bool removePlugin(void* module);
    // The entry registered last with exactly that name, or null. Takes no use.
    ProtocolRef* findProtocol(const char* name);
    std::vector<std::string> enumProtocols() const;

private:
    friend class Plugin;
    friend ProtInterfWrap* TELVAR_CALLBACK getProtocol(void* context, const char* name) noexcept;
    friend void TELVAR_CALLBACK releaseProtocol(void* context, const char* name) noexcept;

    TELVAR_LOCAL ProtocolRef* findLocked(const char* name);
    // The use is taken under the store's mutex, so that no removal can come
    // between look-up and use; the binding runs after it is let go.
    TELVAR_LOCAL ProtInterfWrap* acquireProtocol(const char* name);
    // A withdrawn entry of that name still in use gets the give-back first:
    // it takes no new uses, so each one it has is still to be given back.
    TELVAR_LOCAL void releaseProtocol(const char* name);
    // Takes the module's entries out of lookup whatever their uses.
    TELVAR_LOCAL void withdrawPlugin(void* module);
    // Drops the withdrawn entries whose name has no use left, and answers
    // whether one of the module's stays.
    TELVAR_LOCAL bool withdrawnInUse(void* module);
    // The uses of every entry of that name, filed or withdrawn.
    TELVAR_LOCAL int nameUsesLocked(const std::string& name) const;

    PluginMan* owner;
    std::list<ProtocolRef> protocols;
    mutable std::mutex lock;
    // Entries out of lookup whose uses have not all been given back.
    std::list<ProtocolRef> withdrawn;
};

}  // namespace Telvar
