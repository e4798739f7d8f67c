// The default credentials that the scan reply offers per vendor: a setting
// whose shipped rows are the vendors' factory defaults.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace Telvar {

struct CredentialRow {
    std::string vendor;  // compared with the whole vendor text, case-sensitive
    // The row holds only for model names that begin with one of these (any
    // model when empty).
    std::vector<std::string> modelPrefixes;
    std::string user;
    std::string password;
};

struct Credentials {
    std::string user;
    std::string password;
};

class DefaultCredentials {
public:
    DefaultCredentials();  // the shipped rows
    DefaultCredentials(const DefaultCredentials&) = delete;
    DefaultCredentials& operator=(const DefaultCredentials&) = delete;

    void setRows(std::vector<CredentialRow> rows);
    // The first row that holds for the vendor and model; "admin" and an
    // empty password when none does.
    Credentials lookup(const std::string& vendor, const std::string& model) const;

    static std::vector<CredentialRow> shippedRows();

private:
    mutable std::mutex lock;
    std::vector<CredentialRow> rows;
};

// The library's one setting, read whenever a scan record is built.
DefaultCredentials& defaultCredentials();

}  // namespace Telvar
