// The default-credentials setting and its shipped rows.
#include "deployment/DefaultCredentials.h"

#include <utility>

namespace Telvar {

std::vector<CredentialRow> DefaultCredentials::shippedRows() {
    return {
        {"Axis", {}, "root", "wisp"},
        {"BrevantD", {"QW", "JX", "ZR"}, "admin", ""},
        {"BrevantD", {}, "Admin", "9073"},
        {"Oncam", {}, "admin", "lumen"},
    };
}

DefaultCredentials::DefaultCredentials() : rows(shippedRows()) {}

void DefaultCredentials::setRows(std::vector<CredentialRow> newRows) {
    std::lock_guard<std::mutex> guard(lock);
    rows = std::move(newRows);
}

Credentials DefaultCredentials::lookup(const std::string& vendor, const std::string& model) const {
    std::lock_guard<std::mutex> guard(lock);
    for (const CredentialRow& row : rows) {
        if (row.vendor != vendor) continue;
        if (row.modelPrefixes.empty()) return {row.user, row.password};
        for (const std::string& prefix : row.modelPrefixes)
            if (model.compare(0, prefix.size(), prefix) == 0) return {row.user, row.password};
    }
    return {"admin", ""};
}

DefaultCredentials& defaultCredentials() {
    static DefaultCredentials setting;
    return setting;
}

}  // namespace Telvar
