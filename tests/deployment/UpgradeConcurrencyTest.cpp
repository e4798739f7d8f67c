// Upgrades side by side: several at once, commands that meet a chunk still on
// its way, and reports that come after their session ended.
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "UpgradeFixture.h"
#include "Watchdog.h"

namespace upgradetest {
namespace {

using UpgradeConcurrencyTest = UpgradeTest;

using testsupport::finishOrDie;

TEST_F(UpgradeConcurrencyTest, SeveralUpgradesRunAtOnce) {
    constexpr int upgrades = 8;
    std::vector<std::future<std::vector<Reply>>> running;
    for (int i = 0; i < upgrades; ++i) {
        running.push_back(std::async(std::launch::async, [this, i] {
            std::vector<Reply> replies{start(startParams(("10.7.0." + std::to_string(i)).c_str()))};
            const int guid = std::stoi(replies[0].body.substr(16));
            for (int number = 2; number <= 4; ++number)
                replies.push_back(chunk(chunkParams(guid, number, number == 4 ? "1" : "0")));
            return replies;
        }));
    }
    std::set<std::string> guids;
    for (auto& upgrade : running) {
        const std::vector<Reply> replies = upgrade.get();
        guids.insert(replies[0].body);
        for (const Reply& reply : replies) EXPECT_EQ(reply.status, 200) << reply.body;
    }
    EXPECT_EQ(guids.size(), static_cast<std::size_t>(upgrades));
    EXPECT_EQ(guids.count(guidBody(1)), 1U);
    EXPECT_EQ(guids.count(guidBody(upgrades)), 1U);
    EXPECT_EQ(vontral.chunks().size(), static_cast<std::size_t>(upgrades * 4));
    EXPECT_EQ(vontral.quits(), upgrades);
    EXPECT_EQ(vontral.callsAfterQuit(), 0);
}

// A command meets a session whose chunk is on its way (its report held): the
// device stays with the running chunk, whose command ends the session if
// that is due.
TEST_F(UpgradeConcurrencyTest, ASessionWithAChunkOnItsWayKeepsItsDevice) {
    enum Meeting { Sweep, WrongNumber, NextNumber };
    const struct {
        const char* what;
        bool inStart;  // the first chunk is on its way, else chunk 3
        Meeting meeting;
        int status;          // of the meeting command
        const char* error;   // its reply
        bool endsAfterwards;  // the session is gone once the chunk reported
    } cases[] = {
        {"sweep", false, Sweep, 200, nullptr, false},
        {"wrong number", false, WrongNumber, 400, "wrong_chunk_number", true},
        {"same number", false, NextNumber, 500, "too_many_upgrade_in_progress", false},
        {"wrong number in start", true, WrongNumber, 400, "wrong_chunk_number", true},
        {"chunk 1 in start", true, NextNumber, 500, "too_many_upgrade_in_progress", false},
    };
    int ip = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int quitsBefore = vontral.quits();
        const std::string address = "10.8.0." + std::to_string(++ip);
        std::future<Reply> onItsWay;
        int guid = 0;
        if (c.inStart) {
            vontral.plan(0, ReportWhenReleased);
            onItsWay = std::async(std::launch::async, [&] { return start(startParams(address.c_str())); });
            ASSERT_TRUE(vontral.awaitHeld(1));
            guid = static_cast<int>(vontral.devices().back().id) - 10000;
        } else {
            guid = startSession(address.c_str());
            ASSERT_EQ(chunk(chunkParams(guid, 2)).status, 200);
            vontral.plan(0, ReportWhenReleased);
            onItsWay = std::async(std::launch::async, [&] { return chunk(chunkParams(guid, 3)); });
            ASSERT_TRUE(vontral.awaitHeld(1));
        }
        const int next = c.inStart ? 2 : 4;

        Reply met;
        if (c.meeting == Sweep) {
            clock.advanceSeconds(600);
            met = start(with(startParams(("10.9.0." + std::to_string(ip)).c_str()), "brand", "Acme"));
        } else {
            met = chunk(chunkParams(guid, c.meeting == WrongNumber ? 7 : next - 1));
        }
        EXPECT_EQ(met.status, c.status);
        if (c.error != nullptr) {
            EXPECT_EQ(met.body, errorBody(c.error));
        }
        EXPECT_EQ(vontral.quits(), quitsBefore);  // the device is still in use

        vontral.release();
        EXPECT_EQ(onItsWay.get().status, 200);
        EXPECT_EQ(vontral.quits() - quitsBefore, c.endsAfterwards ? 1 : 0);
        EXPECT_EQ(chunk(chunkParams(guid, next, "1")).body,
                  c.endsAfterwards ? errorBody("wrong_upgradeGuid") : std::string());
        EXPECT_EQ(vontral.callsAfterQuit(), 0);
    }
}

TEST_F(UpgradeConcurrencyTest, AReportAfterItsSessionEndedOnlyLogs) {
    const struct {
        const char* what;
        int status;
        const char* finalChunk;
    } cases[] = {
        {"final chunk", 0, "1"},
        {"failed chunk", 28, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int guid = startSession();
        vontral.plan(c.status, ReportAtOnce, 2);
        testing::internal::CaptureStdout();
        chunk(chunkParams(guid, 2, c.finalChunk));
        vontral.release();  // the second report, after the session ended
        vontral.join();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Firmware Upload of 10.0.0.5: Error = " + std::to_string(c.status) +
                      "\nuser_data Test failed\n");
    }
    // Nothing else changed: the next session takes the next number.
    EXPECT_EQ(start(startParams()).body, guidBody(3));
}

// A plug-in reports chunk 2 a second time after its command returned: the
// final chunk must still wait for its own report, which fails it.
TEST_F(UpgradeConcurrencyTest, AReportWhileNoChunkIsOnItsWayChangesNothing) {
    const int guid = startSession();
    vontral.plan(0, ReportAtOnce, 2);
    testing::internal::CaptureStdout();
    ASSERT_EQ(chunk(chunkParams(guid, 2)).status, 200);
    vontral.release();  // the stray report
    vontral.join();

    vontral.plan(28, ReportWhenReleased);
    auto last = std::async(std::launch::async, [&] { return chunk(chunkParams(guid, 3, "1")); });
    ASSERT_TRUE(vontral.awaitHeld(1));
    vontral.release();
    const Reply reply = replyWithin(last, "the final chunk");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Firmware Upload of 10.0.0.5: Error = 0\n"
              "Firmware Upload of 10.0.0.5: Error = 0\n"
              "Firmware Upload of 10.0.0.5: Error = 28\n");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, errorBody("SendTimeout_expired"));
    EXPECT_EQ(reply.result, 7);
    EXPECT_EQ(vontral.quits(), 1);
}

// A plug-in reports chunk 2 a second time while chunk 3 is on its way, before
// chunk 3's own report (a failure). A device that takes each chunk's user data
// tells the repeat apart: the final chunk waits for its own report. One that
// keeps the user data of its first chunk cannot be told apart and must not
// be left waiting: the repeat answers chunk 3.
TEST_F(UpgradeConcurrencyTest, ARepeatedReportWhileTheNextChunkIsOnItsWay) {
    const struct {
        const char* what;
        bool keepsFirstCallback;
        int status;
        const char* body;
        const char* lastLine;  // of chunk 3's own report
    } cases[] = {
        {"takes each chunk's user data", false, 500, "{\"error\":\"SendTimeout_expired\"}",
         "Firmware Upload of 10.0.0.5: Error = 28\n"},
        {"keeps its first user data", true, 200, "", "user_data Test failed\n"},
    };
    int reports = 0;  // that the plug-in made
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vontral.keepFirstCallback(c.keepsFirstCallback);
        const int guid = startSession();
        vontral.plan(0, ReportAtOnce, 2);
        testing::internal::CaptureStdout();
        ASSERT_EQ(chunk(chunkParams(guid, 2)).status, 200);
        ASSERT_TRUE(vontral.awaitHeld(1));  // the repeat waits

        vontral.plan(28, ReportWhenReleased);
        std::future<Reply> last =
            std::async(std::launch::async, [&] { return chunk(chunkParams(guid, 3, "1")); });
        ASSERT_TRUE(vontral.awaitHeld(2));
        vontral.release();  // the repeat, held first
        reports += 3;
        ASSERT_TRUE(vontral.awaitReported(reports));
        // Chunk 3's own report; where the repeat answered, after the session ended.
        if (!c.keepsFirstCallback) vontral.release();
        const Reply reply = replyWithin(last, "the final chunk");
        if (c.keepsFirstCallback) vontral.release();
        ++reports;
        vontral.join();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Firmware Upload of 10.0.0.5: Error = 0\n"
                  "Firmware Upload of 10.0.0.5: Error = 0\n" +
                      std::string(c.lastLine));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body);
        EXPECT_EQ(chunk(chunkParams(guid, 4)).body, errorBody("wrong_upgradeGuid"));
    }
}

TEST_F(UpgradeConcurrencyTest, ADeviceThatReportsWhileReleasedDoesNotStopTheCommand) {
    vontral.reportOnQuit(0);
    const int finished = startSession("10.0.0.5");
    const int idle = startSession("10.0.0.6");
    ASSERT_EQ(chunk(chunkParams(idle, 2)).status, 200);

    testing::internal::CaptureStdout();
    EXPECT_EQ(chunk(chunkParams(finished, 2, "1")).status, 200);
    clock.advanceSeconds(121);
    EXPECT_EQ(start(startParams("10.0.0.7")).status, 200);  // sweeps the idle one
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Firmware Upload of 10.0.0.5: Error = 0\n"
              "user_data Test failed\n"  // from the final chunk's release
              "user_data Test failed\n"  // from the sweep's release
              "Firmware Upload of 10.0.0.7: Error = 0\n");
    EXPECT_EQ(vontral.quits(), 2);
}

// A plug-in that holds a lock of its own while it reports, and takes it in
// its device calls, would deadlock if the callback called it.
TEST_F(UpgradeConcurrencyTest, TheUploadCallbackMakesNoDeviceCall) {
    const struct {
        const char* what;
        ReportMode mode;
    } cases[] = {
        {"from a thread of the plug-in", ReportAtOnce},
        {"from inside the chunk call", ReportInline},
    };
    int ip = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string address = "10.10.0." + std::to_string(++ip);
        vontral.plan(0, c.mode);
        vontral.plan(0, c.mode);
        testing::internal::CaptureStdout();
        const int guid = startSession(address.c_str());
        EXPECT_EQ(chunk(chunkParams(guid, 2, "1")).status, 200);
        vontral.join();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Firmware Upload of " + address + ": Error = 0\n" + "Firmware Upload of " +
                      address + ": Error = 0\n");
    }
    EXPECT_EQ(vontral.callsFromReports(), 0);
}

// A plug-in that guards each device with a lock of its own, takes it in the
// device's getters and reports holding it: while such a report waits for the
// library, an "UpgradeStart" for another device must not wait for that lock
// with the upgrade table's lock held.
TEST_F(UpgradeConcurrencyTest, AStartGoesOnBesideAReportThatHoldsItsDevicesLock) {
    const UpgradePlugin locking(load("upgrade_locking"));
    const Reply first = start(with(startParams("10.11.0.1"), "brand", "Lockwell"));
    ASSERT_EQ(first.body, guidBody(1));
    locking.plan(0, ReportWhenReleased);
    std::future<Reply> chunked = std::async(std::launch::async, [&] {
        return chunk(chunkParams(1, 2));
    });
    ASSERT_TRUE(locking.awaitHeld(1));  // the report holds its device's lock

    std::future<Reply> started =
        std::async(std::launch::async, [&] { return start(startParams("10.11.0.2")); });
    finishOrDie(started, "an upgrade start beside a report that holds its device's lock");
    EXPECT_EQ(started.get().body, guidBody(2));
    locking.release();
    finishOrDie(chunked, "the chunk whose report held its device's lock");
    EXPECT_EQ(chunked.get().status, 200);
    locking.join();
}

// Destroying the manager with sessions open: their devices get "Quit" while
// the plug-ins are loaded, and reports that come from "Quit" or from the
// plug-in's static destructor as it is unloaded meet no manager.
TEST_F(UpgradeConcurrencyTest, DestructionEndsOpenSessionsBeforeThePluginsGo) {
    vontral.reportOnQuit(0);
    vontral.reportOnUnload(0);
    startSession("10.0.0.5");
    const int chunked = startSession("10.0.0.6");
    ASSERT_EQ(chunk(chunkParams(chunked, 2)).status, 200);

    testing::internal::CaptureStdout();
    freeManager();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "user_data Test failed\n"  // "Quit" of each device reports
              "user_data Test failed\n"
              "user_data Test failed\n"  // and each reports again at the unload
              "user_data Test failed\n"
              "upgrade plug-in unloaded after 2 quits\n");
}

// A device plug-in that another reference keeps loaded outlives the manager
// that made its session, and reports afterwards with that session's user
// data: the report finds no session, not even the new manager's session of
// the same number, and reads nothing the first manager left.
TEST_F(UpgradeConcurrencyTest, AReportWithAnEarlierManagersUserDataFindsNoSession) {
    const std::string path = folder.path(testsupport::pluginFile("upgrade_vontral"));
    void* const held = Telvar::platform::loadModule(path);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(startSession("10.0.0.5"), 1);
    vontral.join();
    freeManager();
    manager = Telvar::PluginMan::get_instance();
    ASSERT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll));

    vontral.plan(0, ReportWhenReleased);
    std::future<Reply> second =
        std::async(std::launch::async, [&] { return start(startParams("10.0.0.6")); });
    ASSERT_TRUE(vontral.awaitHeld(1));
    testing::internal::CaptureStdout();
    vontral.reportNow(28);  // the first manager's device, quit with its manager
    vontral.release();
    const Reply reply = replyWithin(second, "the new manager's first chunk");
    vontral.join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "user_data Test failed\n"
              "Firmware Upload of 10.0.0.6: Error = 0\n");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, guidBody(1));
    Telvar::platform::freeModule(held);
}

// A plug-in reports from its static destructor, which runs under the system
// loader's lock while another plug-in is unloaded. Meanwhile an "UpgradeStart"
// makes the first device of its model, which binds the model's entries by
// symbol look-ups that wait for that lock: the command must not hold the
// upgrade table's lock across them, as the report waits for the table.
class UpgradeUnloadTest : public UpgradeTest {
protected:
    // Runs inside the unloading plug-in's static destructor.
    static void whileUnloading(void* self) {
        auto* test = static_cast<UpgradeUnloadTest*>(self);
        test->starting = std::async(std::launch::async, [test] {
            return test->start(startParams("10.0.0.9"));
        });
        // Long enough for that command to reach its symbol look-ups.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        test->vontral.reportNow(0);
    }

    std::future<Reply> starting;
};

TEST_F(UpgradeUnloadTest, AReportUnderTheLoaderLockMeetsAStartThatBindsItsModel) {
    using SetUnloadHookFn = void (*)(void (*)(void*), void*);
    const std::string unloading = load("dev_release_at_unload");
    // The model's only device so far is gone once this session ended.
    const int guid = startSession("10.0.0.5");
    ASSERT_EQ(chunk(chunkParams(guid, 2, "1")).status, 200);
    vontral.join();
    ASSERT_EQ(vontral.quits(), 1);
    testsupport::pluginFunction<SetUnloadHookFn>(unloading, "testSetUnloadHook")(&whileUnloading,
                                                                                 this);

    std::future<std::uint16_t> unload =
        std::async(std::launch::async, [&] { return manager->unLoadPlugin(unloading.c_str()); });
    finishOrDie(unload, "unloading");
    EXPECT_EQ(unload.get(), 1);
    ASSERT_TRUE(starting.valid());
    finishOrDie(starting, "the upgrade start");
    const Reply reply = starting.get();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.result, 0);
    EXPECT_EQ(reply.body, guidBody(2));
    EXPECT_EQ(vontral.devices().back().address, std::string("10.0.0.9"));
}

}  // namespace
}  // namespace upgradetest
