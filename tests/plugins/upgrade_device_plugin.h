// What the firmware-upgrade test plug-in and its tests share: how a device
// reports a chunk, and the records of what the plug-in received.
#pragma once

#include <cstdint>

namespace upgradetest {

// When the report on one chunk comes, always from a thread of the plug-in's
// own except ReportInline (from inside "FirmwareUpgrade"). Unplanned chunks
// are reported at once with status 0 (inline in the variant built with
// TEST_REPORT_INLINE).
enum ReportMode : int {
    ReportAtOnce = 0,
    ReportWhenReleased = 1,  // waits for testUpgradeRelease
    ReportInline = 2,
    ThrowInstead = 3,  // "FirmwareUpgrade" throws and nothing is reported
    ThrowWhenReleased = 4,  // as ThrowInstead, once testUpgradeRelease let it go
};

struct DeviceRecord {
    int model;  // the index of the model entry that made it
    std::uint32_t id;
    char user[300];
    char password[300];
    std::uintptr_t port;
    char address[64];
};

struct ChunkRecord {
    std::uint32_t deviceId;
    char data[32];  // the chunk's first bytes, NUL-terminated
    std::uintptr_t size;
    std::uintptr_t fileSize;
    std::uintptr_t finalFlag;
    std::uintptr_t chunkNumber;
};

// The exported hooks (extern "C"), by name:
//   void testUpgradePlan(int status, int mode, int reports)  the next chunk's report; with
//                                             reports 2 a second one waits for a release
//   void testUpgradeReportOnQuit(int status)  "Quit" reports on its caller's thread (-1: not)
//   int  testUpgradeAwaitHeld(int count)      1 once `count` reports wait for release
//   void testUpgradeRelease(int count)        lets `count` held reports go, the earliest held first
//   int  testUpgradeAwaitReported(int count)  1 once `count` planned or unplanned chunk reports
//                                             returned from the callback
//   void testUpgradeKeepFirstCallback(int keep) with 1, a device keeps the callback and user
//                                             data of its first "SetFwUploadClbk"
//   void testUpgradeJoin()                    releases every held report, joins the threads
//   int  testUpgradeDevice(int i, DeviceRecord*), testUpgradeChunk(int i, ChunkRecord*)
//                                             1 when record i exists
//   int  testUpgradeQuits()                   how many devices were quit
//   int  testUpgradeCallsAfterQuit()          device calls that came after "Quit"
//   int  testUpgradeCallsFromReports()        device calls made from inside a report
//   void testUpgradeReportOnUnload(int status) as the plug-in is unloaded, every device given
//                                             a callback reports; then the plug-in writes
//                                             its quit count to standard output
//   void testUpgradeReportNow(int status)     the first device given a callback (a quit one
//                                             before an open one) reports on the caller's thread
using PlanFn = void (*)(int, int, int);
using IntFn = void (*)(int);
using AwaitFn = int (*)(int);
using VoidFn = void (*)();
using CountFn = int (*)();
using DeviceFn = int (*)(int, DeviceRecord*);
using ChunkFn = int (*)(int, ChunkRecord*);

}  // namespace upgradetest
