// The discovery registry and the forwarders to discovery plug-ins.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "telvar/Export.h"
#include "telvar/PluginRecords.h"

namespace Telvar {

class PluginMan;

// The five entries of one discovery plug-in, looked up by name in this order;
// none is required, so any of them may be null.
struct DiscInterfWrap {
    using DFindFn = void (*)(const char* firstText, const char* secondText,
                             DiscoveryResultClbk callback, void* context, int jobIndex,
                             const std::uint32_t* addresses, std::uint32_t count);
    using DReleaseFn = void (*)();
    using DUpdateNetCfgFn = int (*)(const char* user, const char* password,
                                    std::uint32_t currentAddress, const char* mac,
                                    const char* newMac, NetCfgDesc config,
                                    const std::uint32_t* addresses, std::uint32_t count);
    using DSendBlinkFn = int (*)(const char* device, const std::uint32_t* addresses,
                                 std::uint32_t count);
    // The flag travels as a whole word holding 0 or 1.
    using DIdentityResponseServiceFn = int (*)(DeviceDesc* device,
                                               const std::uint32_t* addresses,
                                               std::uint32_t count, int flag);

    DFindFn DFind = nullptr;
    DReleaseFn DRelease = nullptr;
    DUpdateNetCfgFn DUpdateNetCfg = nullptr;
    DSendBlinkFn DSendBlink = nullptr;
    DIdentityResponseServiceFn DIdentityResponseService = nullptr;
};

// One discovery method: its name, its plug-in and its counted uses.
class TELVAR_API DiscRef {
public:
    DiscRef(std::string methodName, void* moduleHandle);
    DiscRef(const DiscRef&) = delete;
    DiscRef& operator=(const DiscRef&) = delete;

    // The table, bound on first use (with no lock held), with one use counted.
    DiscInterfWrap* acquire();
    // One use back; at 0 "DRelease" runs (when exported) and the table goes.
    void release();

    const std::string& getName() const { return name; }
    void* getModule() const { return module; }
    int getUseCount() const;

private:
    friend class DiscMethStore;
    // One use counted, and the table when one is bound.
    TELVAR_LOCAL DiscInterfWrap* takeUse();
    // Binds a fresh table for a use already taken and publishes it, unless
    // another first use published one meanwhile.
    TELVAR_LOCAL DiscInterfWrap* bindTaken();

    std::string name;
    void* module;
    std::shared_ptr<DiscInterfWrap> interfWrap;
    int useCount = 0;
    mutable std::mutex lock;
};

// One run of one discovery method inside findDevices.
struct DiscoveryJob {
    std::string method;
    std::string firstText;
    std::string secondText;
};

class TELVAR_API DiscMethStore {
public:
    // The size of findDevices' job table: no run calls more methods.
    static constexpr int maxJobs = 30;

    explicit DiscMethStore(PluginMan* manager);
    DiscMethStore(const DiscMethStore&) = delete;
    DiscMethStore& operator=(const DiscMethStore&) = delete;
    // Makes no plug-in call.
    ~DiscMethStore();

    // Files the plug-in's one method under the name "GetDiscName" reports;
    // files nothing when the plug-in lacks that entry.
    void addDiscoverer(void* module);
    // False, removing nothing, while the module's method is in use.
    bool removePlugin(void* module);
    // Oldest first.
    std::vector<std::string> enumDiscoverers() const;
    // Appends newest first; answers how many it appended.
    int listDiscoverers(std::vector<std::string>& names) const;
    // The last entry with that name, or null. The entry may be removed once
    // the call returns: forwarders use acquireDiscoverer instead.
    DiscRef* findDiscoverer(const char* name);

    // Runs up to maxJobs methods, newest first, on the calling thread. Runs
    // none when both texts are given. Always true.
    bool findDevices(const char* firstText, const char* secondText, DiscoveryResultClbk callback,
                     void* context, const std::uint32_t* addresses, std::uint32_t count);
    // The forwarders by name answer the plug-in's result, or -1 when no
    // method has the name or the method lacks the entry.
    int sendBlink(const char* name, const char* device, const std::uint32_t* addresses,
                  std::uint32_t count);
    // `unused` reaches no plug-in.
    int updateNetCfg(const char* name, const char* user, const char* password,
                     std::uint32_t currentAddress, std::uint32_t unused, const char* mac,
                     const char* newMac, NetCfgDesc config, const std::uint32_t* addresses,
                     std::uint32_t count);
    // The method is the one named by the record's DiscoveryProtocol.
    int IdentityResponseService(DeviceDesc* device, const std::uint32_t* addresses,
                                std::uint32_t count, bool flag);

private:
    friend class Plugin;
    friend class PluginMan;

    // Gives back one use of every entry, "DRelease" included where that
    // brings the count to 0; no lock is held while a plug-in runs. The
    // manager's last step before it frees the libraries.
    TELVAR_LOCAL void releaseOneUseEach();

    TELVAR_LOCAL DiscRef* findLocked(const char* name);
    // The use is taken under the store's mutex, so that no removal can come
    // between look-up and use; the binding runs after it is let go. Null when
    // no method has the name.
    TELVAR_LOCAL DiscInterfWrap* acquireDiscoverer(const char* name);
    // Takes the module's method out of lookup whatever its uses.
    TELVAR_LOCAL void withdrawPlugin(void* module);
    // Whether a withdrawn method of the module is still in use.
    TELVAR_LOCAL bool withdrawnInUse(void* module);

    std::list<DiscRef> discoverers;
    mutable std::mutex lock;
    PluginMan* owner;
    // Methods out of lookup whose uses have not all been given back.
    std::list<DiscRef> withdrawn;
};

}  // namespace Telvar
