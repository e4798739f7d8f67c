// The library's one seam to the operating system. Everything outside
// src/platform/ reaches modules, files, the environment, clocks and IPv4 text
// through these declarations only.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace Telvar {
namespace platform {

// --- platform constants -------------------------------------------------
extern const char pathSeparator;          // between folder and file name
extern const char searchPathSeparator;    // between "PATH" entries
extern const char* const pluginSuffix;    // with "*" in front: the plug-in file pattern
// GStreamer runtime folders below the plug-in folder, with the platform's separators.
extern const char* const gstBinSuffix;
extern const char* const gstRootSuffix;
extern const char* const gstPluginSystemSuffix;
extern const char* const gioModuleSuffix;

// --- modules ------------------------------------------------------------
using ModuleHandle = void*;
// Loads the library at a UTF-8 path; null on failure (lastError() tells why).
ModuleHandle loadModule(const std::string& path);
// The address of an exported symbol, or null.
void* findSymbol(ModuleHandle module, const char* name);
void freeModule(ModuleHandle module);
// The system error number of the last failed loadModule on this thread.
int lastError();

// --- files --------------------------------------------------------------
// Names (not paths) of the entries of `folder` matching "*<suffix>", in the
// order the directory listing yields them, directories included. Empty when
// the folder cannot be read.
std::vector<std::string> findFiles(const std::string& folder, const std::string& suffix);
// The absolute form of `folder`, "." and ".." folded lexically, a trailing
// separator kept. Empty on failure or for an empty folder text.
std::string fullPath(const std::string& folder);

// --- environment --------------------------------------------------------
// False when the variable is not set.
bool getEnv(const char* name, std::string& value);
// Sets the variable for the whole process; the empty text removes it.
void setEnv(const char* name, const std::string& value);

// --- clocks -------------------------------------------------------------
// System time in 100 ns units since 1601-01-01 UTC.
std::uint64_t fileTimeNow();
// Calendar time in UTC, whole seconds since 1970-01-01: a clock that does not
// jump at daylight-saving changes.
std::time_t utcTimeNow();
// Tests replace the clocks; null restores the system's.
void setClocksForTesting(std::uint64_t (*fileTime)(), std::time_t (*utcTime)());

// --- IPv4 ---------------------------------------------------------------
// Strict dotted decimal (four decimal parts) to network byte order.
bool parseIPv4(const char* text, std::uint32_t& networkOrder);
// Network byte order to dotted decimal.
std::string formatIPv4(std::uint32_t networkOrder);

}  // namespace platform
}  // namespace Telvar
