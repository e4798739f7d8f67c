// The manager that the deployment client's plain functions use.
#pragma once

namespace Telvar {

class PluginMan;

// Null before the first initialisation and after every destruction of the
// manager. Owns nothing.
extern PluginMan* deplClientInstance;

}  // namespace Telvar
