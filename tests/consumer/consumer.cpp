// Checks that a host built against the installed package reaches the
// library: the manager's life cycle and the deployment client on an empty
// plug-in folder (given as the one argument).
#include <cstdio>

#include "telvar/DeploymentClient.h"
#include "telvar/PluginMan.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: telvar_consumer <empty folder>\n");
        return 2;
    }
    Telvar::PluginMan* manager = Telvar::PluginMan::get_instance();
    if (manager == nullptr || Telvar::PluginMan::get_instance() != manager) {
        std::fprintf(stderr, "telvar_consumer: no single manager\n");
        return 1;
    }
    Telvar::PluginMan::free_instance();

    const int loaded = InitDeploymentClientWrapper(argv[1]);
    FreeDeploymentClientWrapper();
    if (loaded != 0) {
        std::fprintf(stderr, "telvar_consumer: %d plug-ins loaded from an empty folder\n", loaded);
        return 1;
    }
    std::printf("telvar_consumer: ok\n");
    return 0;
}
