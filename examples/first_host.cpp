// A host's first program: make the manager, load a plug-in folder, list the
// device models, create a device of the first one, run one deployment
// command, free everything.   first_host <plug-in folder>
#include <cstdio>
#include <string>
#include <vector>

#include "telvar/NetDevice.h"
#include "telvar/PluginMan.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Telvar::PluginMan* manager = Telvar::PluginMan::get_instance();
    std::printf("%u plug-ins loaded\n", manager->loadAllPlugin(argv[1], Telvar::LoadAll));

    std::vector<CDeviceDescr> models(manager->EnumDev(nullptr));
    manager->EnumDev(models.data());
    for (const CDeviceDescr& m : models) std::printf("model: %s %s\n", m.vendor, m.model);

    if (!models.empty()) {
        std::string model = models[0].model;  // the call may shorten it in place
        char address[] = "192.168.1.20";
        INetworkCamera* device = manager->NDeviceCreate(1, models[0].vendor, &model[0],
                                                        "admin", "", 80, address);
        if (device != nullptr) {
            std::printf("device of %s at %s\n", device->GetModel(), device->GetIPAddr());
            device->Release();  // the plug-in's "Quit"; then only deletion
            delete device;
        }
    }

    char body[256] = "", contentType[64] = "";
    int status = 0;
    manager->DeplClientCommand("GetVersion", {}, nullptr, 0, body, sizeof body, contentType,
                               sizeof contentType, &status, nullptr, 0);
    std::printf("GetVersion: status %d, %s\n", status, body);

    Telvar::PluginMan::free_instance();  // once every device is deleted
    return 0;
}
