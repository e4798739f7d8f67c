// "UpgradeChunk": chunks in order, the final flag, the checks and their
// replies, failed chunks, a busy session and the idle sweep.
#include <future>
#include <stdexcept>
#include <string>

#include "UpgradeFixture.h"

namespace upgradetest {
namespace {

using UpgradeChunkTest = UpgradeTest;

TEST_F(UpgradeChunkTest, SendsEachChunkInOrderAndEndsOnTheFinalOne) {
    const int guid = startSession();
    const Reply second = chunk(chunkParams(guid, 2), "second");
    const Reply third = chunk(chunkParams(guid, 3, "true"), "third");

    for (const Reply& reply : {second, third}) {
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.result, 0);
        EXPECT_EQ(reply.body, "");
        EXPECT_EQ(reply.contentType, "");
    }
    const std::vector<ChunkRecord> chunks = vontral.chunks();
    ASSERT_EQ(chunks.size(), 3U);
    EXPECT_STREQ(chunks[1].data, "second");
    EXPECT_EQ(chunks[1].chunkNumber, 2U);
    EXPECT_EQ(chunks[1].finalFlag, 0U);
    EXPECT_EQ(chunks[1].fileSize, 300U);
    EXPECT_EQ(chunks[2].chunkNumber, 3U);
    EXPECT_EQ(chunks[2].finalFlag, 1U);
    EXPECT_EQ(chunks[2].fileSize, 300U);

    EXPECT_EQ(vontral.quits(), 1);
    EXPECT_EQ(chunk(chunkParams(guid, 4)).body, errorBody("wrong_upgradeGuid"));
}

TEST_F(UpgradeChunkTest, RefusesMissingNumbersAndUnknownSessions) {
    const int guid = startSession();
    const struct {
        Params params;
        int status;
        const char* error;
        int result;
    } cases[] = {
        {{}, 400, "invalid_data", 1},
        {with(chunkParams(guid, 2), "upgradeGuid", nullptr), 400, "invalid_data", 1},
        {with(chunkParams(guid, 2), "upgradeGuid", "0"), 400, "invalid_data", 1},
        {with(chunkParams(guid, 2), "chunkSize", nullptr), 400, "invalid_data", 1},
        {with(chunkParams(guid, 2), "chunkSize", "abc"), 400, "invalid_data", 1},
        {chunkParams(guid + 1, 2), 400, "wrong_upgradeGuid", 17},
        {chunkParams(-guid, 2), 400, "wrong_upgradeGuid", 17},
    };
    for (const auto& c : cases) {
        const Reply reply = chunk(c.params);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, errorBody(c.error));
        EXPECT_EQ(reply.contentType, json);
        EXPECT_EQ(reply.result, c.result);
    }
    EXPECT_EQ(vontral.chunks().size(), 1U);
    EXPECT_EQ(chunk(chunkParams(guid, 2)).status, 200);  // the session is untouched
}

TEST_F(UpgradeChunkTest, AWrongChunkNumberEndsTheSession) {
    for (const int number : {1, 3, 0}) {
        SCOPED_TRACE(number);
        const int guid = startSession();
        const Reply reply = chunk(chunkParams(guid, number));
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.body, errorBody("wrong_chunk_number"));
        EXPECT_EQ(reply.contentType, json);
        EXPECT_EQ(reply.result, 19);
        EXPECT_EQ(chunk(chunkParams(guid, 2)).body, errorBody("wrong_upgradeGuid"));
    }
    EXPECT_EQ(vontral.quits(), 3);
    EXPECT_EQ(vontral.chunks().size(), 3U);  // only the first chunks went out
}

TEST_F(UpgradeChunkTest, ReadsTheFinalFlagAsTheToolWritesIt) {
    const struct {
        const char* text;
        std::uintptr_t flag;  // what the plug-in receives
        bool ends;
    } cases[] = {
        {"true", 1, true},   {"TRUE", 1, true},  {"1", 1, true},     {"false", 0, false},
        {"FALSE", 0, false}, {"2", 2, false},    {"True", 0, false}, {"-1", ~std::uintptr_t{0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const int guid = startSession();
        ASSERT_EQ(chunk(chunkParams(guid, 2, c.text)).status, 200);
        EXPECT_EQ(vontral.chunks().back().finalFlag, c.flag);
        EXPECT_EQ(chunk(chunkParams(guid, 3)).body,
                  c.ends ? errorBody("wrong_upgradeGuid") : std::string());
    }
}

TEST_F(UpgradeChunkTest, AFailedChunkAnswersByStatusAndEndsTheSession) {
    const struct {
        int status;
        int httpStatus;
        const char* error;
    } cases[] = {
        {201, 401, "camera-not-authorized"}, {202, 500, "invalid_file"},
        {200, 500, "invalid_file"},          {28, 500, "SendTimeout_expired"},
        {42, 500, "Aborted_by_user"},        {7, 500, "communication_error"},
        {-1, 500, "communication_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const int guid = startSession();
        vontral.plan(c.status);
        const Reply reply = chunk(chunkParams(guid, 2));
        EXPECT_EQ(reply.status, c.httpStatus);
        EXPECT_EQ(reply.body, errorBody(c.error));
        EXPECT_EQ(reply.contentType, json);
        EXPECT_EQ(reply.result, 7);
        EXPECT_EQ(chunk(chunkParams(guid, 3)).body, errorBody("wrong_upgradeGuid"));
    }
}

TEST_F(UpgradeChunkTest, RefusesAChunkWhileAnotherOfTheSessionIsOnItsWay) {
    const int guid = startSession();
    vontral.plan(0, ReportWhenReleased);
    auto sending = std::async(std::launch::async, [&] { return chunk(chunkParams(guid, 2)); });
    ASSERT_TRUE(vontral.awaitHeld(1));

    const Reply busy = chunk(chunkParams(guid, 2));
    EXPECT_EQ(busy.status, 500);
    EXPECT_EQ(busy.body, errorBody("too_many_upgrade_in_progress"));
    EXPECT_EQ(busy.contentType, json);
    EXPECT_EQ(busy.result, 0);

    vontral.release();
    EXPECT_EQ(sending.get().status, 200);
    EXPECT_EQ(chunk(chunkParams(guid, 3)).status, 200);
}

TEST_F(UpgradeChunkTest, TheNextStartEndsSessionsIdleForMoreThan120Seconds) {
    const struct {
        const char* what;
        bool chunked;       // the session finished a chunk command, else only its first chunk
        std::int64_t later;  // seconds after that, when the next start comes
        bool validStart;
        bool swept;
    } cases[] = {
        {"121 s", true, 121, true, true},
        {"119 s", true, 119, true, false},
        {"120 s", true, 120, true, false},
        {"clock set back", true, -30, true, false},
        {"start refused", true, 121, false, false},
        {"only the first chunk, 121 s", false, 121, true, true},
        {"only the first chunk, 119 s", false, 119, true, false},
    };
    int ip = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int quitsBefore = vontral.quits();
        const int guid = startSession(("10.5.0." + std::to_string(++ip)).c_str());
        if (c.chunked) {
            ASSERT_EQ(chunk(chunkParams(guid, 2)).status, 200);
        }
        clock.advanceSeconds(c.later);
        // Another target, of another vendor.
        Params next = with(startParams(("10.6.0." + std::to_string(ip)).c_str()), "brand", "Acme");
        if (!c.validStart) next = with(next, "IP", "");
        start(next);

        EXPECT_EQ(vontral.quits() - quitsBefore, c.swept ? 1 : 0);
        // A final chunk ends what the sweep left, before the next case.
        EXPECT_EQ(chunk(chunkParams(guid, c.chunked ? 3 : 2, "1")).body,
                  c.swept ? errorBody("wrong_upgradeGuid") : std::string());
    }
}

// A tool that gives up after the first chunk (the user cancelled, the tool
// crashed) must not lock the device out of upgrades for the manager's life.
TEST_F(UpgradeChunkTest, AnUpgradeAbandonedAfterItsFirstChunkIsEndedAfter120Seconds) {
    const struct {
        const char* what;
        const char* chunkSize;
    } cases[] = {
        {"part of the file", "100"},
        {"the whole file", "300"},
    };
    int guid = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The device reports its class as its model: this request matches it.
        const Params target =
            with(with(startParams(), "model", "Camera"), "chunkSize", c.chunkSize);
        const int quitsBefore = vontral.quits();
        ASSERT_EQ(start(target).body, guidBody(++guid));

        clock.advanceSeconds(119);
        const Reply early = start(target);
        EXPECT_EQ(early.status, 500);
        EXPECT_EQ(early.body, errorBody("too_many_upgrade_in_progress"));
        EXPECT_EQ(early.result, 17);
        EXPECT_EQ(vontral.quits(), quitsBefore);

        clock.advanceSeconds(2);
        const Reply again = start(target);
        EXPECT_EQ(again.status, 200);
        EXPECT_EQ(again.body, guidBody(++guid));
        EXPECT_EQ(vontral.quits(), quitsBefore + 1);  // the abandoned device got "Quit"
        EXPECT_EQ(chunk(chunkParams(guid - 1, 2)).body, errorBody("wrong_upgradeGuid"));
        EXPECT_EQ(chunk(chunkParams(guid, 2, "1")).status, 200);
    }
}

// A device whose chunk call throws: the error passes to the caller, and the
// session neither stays busy nor outlives the idle limit.
TEST_F(UpgradeChunkTest, AChunkCallThatThrowsLeavesTheSessionToTheSweep) {
    const Params target = with(startParams(), "model", "Camera");
    vontral.plan(0, ThrowInstead);
    EXPECT_THROW(start(target), std::runtime_error);
    EXPECT_EQ(start(target).body, errorBody("too_many_upgrade_in_progress"));
    clock.advanceSeconds(121);
    EXPECT_EQ(start(target).body, guidBody(2));
    EXPECT_EQ(vontral.quits(), 1);

    vontral.plan(0, ThrowInstead);
    EXPECT_THROW(chunk(chunkParams(2, 2)), std::runtime_error);
    EXPECT_EQ(chunk(chunkParams(2, 2)).status, 200);  // the same chunk again
}

// A wrong chunk number meets a chunk whose call then throws: the session was
// to end once that chunk was done, so its device goes now, not at the sweep.
TEST_F(UpgradeChunkTest, AChunkCallThatThrowsEndsASessionThatWasToEnd) {
    const struct {
        const char* what;
        bool inStart;  // the first chunk throws, else chunk 3
    } cases[] = {
        {"first chunk", true},
        {"later chunk", false},
    };
    int ip = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A model that the running-session test recognises.
        const Params target =
            with(startParams(("10.11.0." + std::to_string(++ip)).c_str()), "model", "Camera");
        const int quitsBefore = vontral.quits();
        std::future<void> throwing;
        int guid = 0;
        if (c.inStart) {
            vontral.plan(0, ThrowWhenReleased);
            throwing = std::async(std::launch::async, [&] {
                EXPECT_THROW(start(target), std::runtime_error);
            });
            ASSERT_TRUE(vontral.awaitHeld(1));
            guid = static_cast<int>(vontral.devices().back().id) - 10000;
        } else {
            const Reply started = start(target);
            ASSERT_EQ(started.status, 200);
            guid = std::stoi(started.body.substr(16));
            ASSERT_EQ(chunk(chunkParams(guid, 2)).status, 200);
            vontral.plan(0, ThrowWhenReleased);
            throwing = std::async(std::launch::async, [&] {
                EXPECT_THROW(chunk(chunkParams(guid, 3)), std::runtime_error);
            });
            ASSERT_TRUE(vontral.awaitHeld(1));
        }
        EXPECT_EQ(chunk(chunkParams(guid, 7)).body, errorBody("wrong_chunk_number"));
        vontral.release();
        if (throwing.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the throwing chunk call did not return";
            std::fflush(stdout);
            std::abort();
        }
        throwing.get();
        EXPECT_EQ(vontral.quits() - quitsBefore, 1);
        // The same upgrade starts again at once.
        EXPECT_EQ(start(target).status, 200);
    }
    EXPECT_EQ(vontral.callsAfterQuit(), 0);
}

}  // namespace
}  // namespace upgradetest
