// The deployment client's plain-function interface: undecorated C names that a
// deployment tool's host finds by name. No exception leaves these functions.
#pragma once

#include <cstdint>

#include "telvar/Export.h"

extern "C" {

// Creates the manager if needed, remembers it for the deployment client and
// loads every plug-in of the folder. Returns how many plug-ins of the folder
// are loaded: 0 for a folder that does not exist or holds none. Returns -1
// when loading ended in an error (a plug-in's registration raised one, the
// current folder could not be read to complete a relative path, memory ran
// out); the plug-ins loaded before it stay loaded. The client is initialised
// either way.
TELVAR_API int InitDeploymentClientWrapper(const char* pluginFolder);

// Runs one command: `request` is the text of a JSON object. Returns -1 (with
// "Not initialized" and status 500) before initialisation; otherwise the
// command's DevResult. A null `status` answers 1 and writes nothing.
TELVAR_API int ProcessDeploymentClientCommand(const char* command, const char* request,
                                              const std::uint8_t* payload, int payloadSize,
                                              char* body, int bodySize, char* contentType,
                                              int contentTypeSize, int* status, char* auxText,
                                              int auxTextSize);

// Destroys the manager; later commands answer "Not initialized".
TELVAR_API void FreeDeploymentClientWrapper();

}  // extern "C"
