// Walks shared by the registries whose entries are named per plug-in
// (discovery methods, protocols). The caller holds the registry's mutex.
#pragma once

#include <algorithm>

namespace Telvar {

// The entry registered last under exactly that name, or null.
template <typename Entries>
auto lastNamed(Entries& entries, const char* name) -> typename Entries::pointer {
    typename Entries::pointer found = nullptr;
    for (auto& entry : entries)
        if (entry.getName() == name) found = &entry;
    return found;
}

// Removes every entry of the module, unless its first entry is in use.
template <typename Entries>
bool removeModuleEntries(Entries& entries, void* module) {
    const auto ofModule = [module](const auto& entry) { return entry.getModule() == module; };
    const auto first = std::find_if(entries.begin(), entries.end(), ofModule);
    if (first == entries.end()) return true;
    if (first->getUseCount() != 0) return false;
    entries.remove_if(ofModule);
    return true;
}

}  // namespace Telvar
