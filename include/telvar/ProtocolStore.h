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
    // Gives back a use of this entry alone; a give-back at a use count of 0 is
    // ignored. The callbacks give back through the store instead, which
    // weighs the other entries of the name.
    void release();

    const std::string& getName() const { return name; }
    void* getModule() const { return module; }
    int getUseCount() const;

private:
    friend class ProtocolStore;
    // One use counted, and the table when one is bound.
    TELVAR_LOCAL ProtInterfWrap* takeUse();
    // Binds a fresh table for a use already taken and publishes it, unless
    // another first use published one meanwhile. If binding throws, the use
    // is still taken.
    TELVAR_LOCAL ProtInterfWrap* bindTaken();
    // Gives one use back, if there is one, and keeps the table.
    TELVAR_LOCAL bool dropUseKeepingTable();
    // Drops the table unless the entry or, as `earlierInUse` tells, an earlier
    // entry of its name has a use; answers whether the entry has one.
    TELVAR_LOCAL bool settleTable(bool earlierInUse);

    std::string name;
    void* module;
    std::shared_ptr<ProtInterfWrap> interfWrap;
    std::int32_t useCount = 0;
    mutable std::mutex lock;
    // Out of lookup, kept in its place until idle. Guarded by the store's mutex.
    bool withdrawn = false;
};

class TELVAR_API ProtocolStore {
public:
    explicit ProtocolStore(PluginMan* manager);
    ProtocolStore(const ProtocolStore&) = delete;
    ProtocolStore& operator=(const ProtocolStore&) = delete;
    ~ProtocolStore();

    void addProtocol(void* module);
    // False, with nothing removed, while one of the module's entries is not
    // idle (see idleLocked).
    bool removePlugin(void* module);
    // The filed entry registered last with exactly that name, or null. Takes
    // no use.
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
    // A give-back names no entry: it goes to the entry of that name, filed or
    // withdrawn, registered last among those with a use.
    TELVAR_LOCAL void releaseProtocol(const char* name);
    // Takes the module's entries out of lookup; the idle ones go at once.
    TELVAR_LOCAL void withdrawPlugin(void* module);
    // Drops the withdrawn entries that are idle, and answers whether one of
    // the module's stays.
    TELVAR_LOCAL bool withdrawnInUse(void* module);
    // Idle: no use on the entry nor on any entry of its name registered
    // before it. A give-back may have been counted against an earlier entry
    // by a holder of this one's table, so until then its table and library
    // stay.
    TELVAR_LOCAL bool idleLocked(const ProtocolRef& entry) const;
    // Drops the tables of the name's idle entries.
    TELVAR_LOCAL void settleTablesLocked(const std::string& name);

    PluginMan* owner;
    // Every entry in registration order, the withdrawn ones in their place.
    std::list<ProtocolRef> protocols;
    mutable std::mutex lock;
};

}  // namespace Telvar
