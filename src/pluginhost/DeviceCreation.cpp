// Device creation: from the model registry, from separate arguments and from
// a JSON device description.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <rapidjson/document.h>

#include "pluginhost/CNetCamera.h"
#include "pluginhost/DevInterfWrap.h"
#include "pluginhost/OutsideJson.h"
#include "telvar/CameraStore.h"
#include "telvar/PluginMan.h"

namespace Telvar {

INetworkCamera* CameraStore::createDevice(std::uint32_t id, const char* vendor, const char* model,
                                          const char* user, const char* password,
                                          std::uint16_t port, char* address) {
    DevInterfWrap* table = nullptr;
    CameraRef* entry = acquireModel(vendor, model, table);
    if (entry == nullptr) return nullptr;
    // The use is given back on failure, so a throwing plug-in can still be
    // unloaded.
    DevHandle handle = nullptr;
    try {
        handle = table->createDevice(id, user, password, port, address);
    } catch (...) {
        entry->release();
        return nullptr;
    }
    try {
        return new CNetCamera(table, handle, entry);
    } catch (...) {
        // The plug-in's device would otherwise stay open with nobody to end it.
        if (handle != nullptr) table->Quit(handle);
        entry->release();
        return nullptr;
    }
}

INetworkCamera* PluginMan::NDeviceCreate(std::uint32_t id, const char* vendor, char* model,
                                         const char* user, const char* password,
                                         std::uint16_t port, char* address) {
    // The maker's "JX" series registers as one model.
    if (std::strncmp(vendor, "BrevantD", 8) == 0 && std::strncmp(model, "JX", 2) == 0)
        model[2] = '\0';
    return deviceStore.createDevice(id, vendor, model, user, password, port, address);
}

namespace {

using JsonValue = rapidjson::Value;

// The first member of that name, or null. A member of another JSON type than
// the description allows counts as missing.
const JsonValue* member(const JsonValue& object, const char* name) {
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

const char* stringMember(const JsonValue& object, const char* name) {
    const JsonValue* value = member(object, name);
    return value != nullptr && value->IsString() ? value->GetString() : nullptr;
}

// An integer member reduced to its low 32 bits, as the device interface
// takes it.
bool integerMember(const JsonValue& object, const char* name, std::uint32_t& out) {
    const JsonValue* value = member(object, name);
    if (value == nullptr) return false;
    if (value->IsUint64()) {
        out = static_cast<std::uint32_t>(value->GetUint64());
        return true;
    }
    if (value->IsInt64()) {
        out = static_cast<std::uint32_t>(value->GetInt64());
        return true;
    }
    return false;
}

bool trueMember(const JsonValue& object, const char* name) {
    const JsonValue* value = member(object, name);
    return value != nullptr && value->IsTrue();
}

// These vendors' plug-ins read the whole description as the address.
bool createdWithoutCredentials(const char* vendor, const char* model) {
    return std::strcmp(vendor, "Hisilicon") == 0 ||
           (std::strcmp(vendor, "NVIDIA") == 0 && std::strcmp(model, "Analog Camera") != 0);
}

}  // namespace

INetworkCamera* PluginMan::NDeviceCreateJSON(const std::string& description, std::string& error) {
    rapidjson::Document document;
    if (!parseOutsideJson(document, description.c_str()) || !document.IsObject()) {
        error = " Error Parsing JSON Init";
        return nullptr;
    }

    std::uint32_t id = 0;
    if (!integerMember(document, "Id", id)) {
        error = "Id is Missing";
        return nullptr;
    }
    const char* vendor = stringMember(document, "Vendor");
    if (vendor == nullptr) {
        error = "Vendor is Missing";
        return nullptr;
    }
    const char* model = stringMember(document, "Model");
    if (model == nullptr) {
        error = "Model is Missing";
        return nullptr;
    }

    if (createdWithoutCredentials(vendor, model)) {
        // A copy: the plug-in gets writable text, the caller's stays as it is.
        std::string address = description.c_str();
        return deviceStore.createDevice(id, vendor, model, "", "", 0, address.data());
    }

    const char* user = stringMember(document, "UserName");
    if (user == nullptr) {
        error = "Username is Missing";
        return nullptr;
    }
    const char* password = stringMember(document, "Password");
    if (password == nullptr) {
        error = "Password is Missing";
        return nullptr;
    }
    std::uint32_t port = 0;
    if (!integerMember(document, "Port", port)) {
        error = "Port is Missing";
        return nullptr;
    }
    const char* ip = stringMember(document, "IP");
    if (ip == nullptr) {
        error = "IP is Missing";
        return nullptr;
    }
    const bool secure = trueMember(document, "SecureConnection");
    const char* certificate = stringMember(document, "CertificateFilename");
    const bool enforce = trueMember(document, "EnforceAuthentication");

    std::string address = ip;
    INetworkCamera* device = deviceStore.createDevice(
        id, vendor, model, user, password, static_cast<std::uint16_t>(port), address.data());
    if (device != nullptr)
        device->SetSecurityOpt(secure ? 1 : 0, certificate != nullptr ? certificate : "",
                               enforce ? 1 : 0);
    return device;
}

}  // namespace Telvar
