// Walks of a registry whose entries are named per plug-in (the discovery
// methods). The caller holds the registry's mutex.
#pragma once

#include <algorithm>
#include <iterator>

namespace Telvar {

// The entry registered last under exactly that name, or null.
template <typename Entries>
auto lastNamed(Entries& entries, const char* name) -> typename Entries::pointer {
    typename Entries::pointer found = nullptr;
    for (auto& entry : entries)
        if (entry.getName() == name) found = &entry;
    return found;
}

// The uses of all the module's entries: one library may be filed under two
// path texts, and either filing may be the one in use.
template <typename Entries>
int moduleUses(const Entries& entries, void* module) {
    int uses = 0;
    for (const auto& entry : entries)
        if (entry.getModule() == module) uses += entry.getUseCount();
    return uses;
}

// Removes every entry of the module, unless one of them is in use.
template <typename Entries>
bool removeModuleEntries(Entries& entries, void* module) {
    if (moduleUses(entries, module) != 0) return false;
    entries.remove_if([module](const auto& entry) { return entry.getModule() == module; });
    return true;
}

// Takes every entry of the module out of lookup: idle ones go, the ones in use
// move to `withdrawn` (a list of the same kind, so they keep their address)
// until their uses end.
template <typename Entries>
void withdrawModuleEntries(Entries& entries, Entries& withdrawn, void* module) {
    for (auto it = entries.begin(); it != entries.end();) {
        const auto next = std::next(it);
        if (it->getModule() == module) {
            if (it->getUseCount() != 0)
                withdrawn.splice(withdrawn.end(), entries, it);
            else
                entries.erase(it);
        }
        it = next;
    }
}

// Drops the withdrawn entries whose uses ended; answers whether one of the
// module's is still in use.
template <typename Entries>
bool withdrawnStillInUse(Entries& withdrawn, void* module) {
    withdrawn.remove_if([](const auto& entry) { return entry.getUseCount() == 0; });
    return std::any_of(withdrawn.begin(), withdrawn.end(),
                       [module](const auto& entry) { return entry.getModule() == module; });
}

}  // namespace Telvar
