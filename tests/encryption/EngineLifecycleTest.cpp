// The engine's exported methods and its life: one engine at a time, the
// results without one, and shut-down while records wait, while a callback
// runs and while media entries are under way.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "EngineFixture.h"
#include "encryption/EncryptionEngine.h"

namespace {

using enctest::deliveries;
using enctest::EngineTest;
using enctest::frameOf;
using Telvar::encEngineInstance;
using Telvar::PluginMan;

class EngineMethodsTest : public testsupport::ManagerTest {};

TEST_F(EngineMethodsTest, AnswerFourWithoutAnEngine) {
    PluginMan::WrappedKeyList pairs;
    EXPECT_EQ(manager->EncSetPublicKeys({enctest::certificatePem(enctest::rsaKey(0), "01")}), 4);
    EXPECT_EQ(manager->EncGenerateNewAESKey(pairs), 4);
    EXPECT_TRUE(pairs.empty());
    Telvar::AudioFrameInfo info{};
    std::uint8_t frame[4] = {};
    EXPECT_EQ(Telvar::EncPushAudio(nullptr, frame, 4, 0, 0, 0, &info, -1, 0), -1);
}

TEST_F(EngineMethodsTest, InitMakesOneEngineUntilTheManagerGoes) {
    ASSERT_EQ(manager->EncEngineInit(64, 10), 0);
    Telvar::EncryptionEngine* engine = encEngineInstance.load();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(manager->EncEngineInit(128, 20), 4);
    EXPECT_EQ(encEngineInstance.load(), engine);
    PluginMan::free_instance();
    EXPECT_EQ(encEngineInstance.load(), nullptr);
}

struct InitCase {
    const char* name;
    int bufferSizeKB;
    int waitPeriodMs;
};

class EngineInitArgumentsTest : public testsupport::ManagerTest,
                                public ::testing::WithParamInterface<InitCase> {};

TEST_P(EngineInitArgumentsTest, RefusesSizesTheEngineCannotWorkWith) {
    EXPECT_EQ(manager->EncEngineInit(GetParam().bufferSizeKB, GetParam().waitPeriodMs), 4);
    EXPECT_EQ(encEngineInstance.load(), nullptr);
    EXPECT_EQ(manager->EncEngineInit(64, 10), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, EngineInitArgumentsTest,
    ::testing::Values(InitCase{"NegativeSize", -1, 10},
                      InitCase{"AboveTwoGiB", Telvar::EncryptionEngine::maxBufferSizeKB + 1, 10},
                      InitCase{"NegativeWait", 64, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, NewKeysAppendTheirPairsAfterTheOnesGiven) {
    ASSERT_EQ(manager->EncEngineInit(64, 0), 0);
    setRecipients({0, 1});
    pairs = {{"kept", {1, 2}}};
    newKey();
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].first, "kept");
    EXPECT_EQ(pairs[1].first, enctest::serialOf(0));
    EXPECT_EQ(pairs[2].first, enctest::serialOf(1));
    EXPECT_EQ(pairs[1].second.size(), 256u);

    setRecipients({});
    newKey();
    EXPECT_EQ(pairs.size(), 3u);
}

// The recipients that could be read are kept; a non-empty text that gave
// none makes the answer 1. The recipients show in the pairs of a new key.
struct PublicKeysCase {
    const char* name;
    std::vector<std::string> texts;
    int result;
    std::vector<std::string> serials;
};

class PublicKeysTest : public EngineTest, public ::testing::WithParamInterface<PublicKeysCase> {};

TEST_P(PublicKeysTest, KeepsWhatCouldBeReadAndSaysWhetherEveryTextGaveARecipient) {
    ASSERT_EQ(manager->EncEngineInit(64, 0), 0);
    EXPECT_EQ(manager->EncSetPublicKeys(GetParam().texts), GetParam().result);
    newKey();
    std::vector<std::string> serials;
    for (const auto& pair : pairs) serials.push_back(pair.first);
    EXPECT_EQ(serials, GetParam().serials);
}

std::vector<PublicKeysCase> publicKeysCases() {
    const std::string a = enctest::certificatePem(enctest::rsaKey(0), "0A");
    const std::string b = enctest::certificatePem(enctest::rsaKey(1), "0B");
    const std::string ec = enctest::certificatePem(enctest::ecKey(), "EC");
    const std::string small = enctest::certificatePem(enctest::rsa1024Key(), "0400");
    return {
        {"AllRead", {a, b}, 0, {"0A", "0B"}},
        {"NoTexts", {}, 0, {}},
        {"EmptyTextsAddNothing", {"", a, ""}, 0, {"0A"}},
        {"UnreadableTextKeepsTheOthers", {a, "-----BEGIN CERTIFICATE-----\nAAAA\n", b}, 1,
         {"0A", "0B"}},
        {"NotAnRsaKey", {ec, a}, 1, {"0A"}},
        {"ShortRsaKey", {a, small}, 1, {"0A"}},
        {"NothingUsable", {"garbage"}, 1, {}},
    };
}

INSTANTIATE_TEST_SUITE_P(Texts, PublicKeysTest, ::testing::ValuesIn(publicKeysCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, NoRecordIsTakenBeforeTheFirstKey) {
    ASSERT_EQ(manager->EncEngineInit(64, 0), 0);
    EXPECT_EQ(pushAudio(frameOf(10, 1)), -1);
    EXPECT_EQ(pushMetaData(frameOf(10, 1)), -1);
    EXPECT_EQ(pushVideo(frameOf(10, 1)), -1);
    newKey();
    EXPECT_EQ(pushAudio(frameOf(10, 1)), 0);
}

// The wait period is 100,000,000 ms here: the destruction also shows that a
// waiting worker is stopped at once.
TEST_F(EngineTest, RecordsStillBufferedAtShutDownAreNeverDelivered) {
    startEngine();
    for (std::uint8_t i = 0; i < 3; ++i) ASSERT_EQ(pushAudio(frameOf(100, i)), 0);
    PluginMan::free_instance();
    EXPECT_TRUE(deliveries().snapshot().empty());
}

TEST_F(EngineTest, ShutDownWaitsForThePassWhoseCallbackRuns) {
    startEngine();
    // Owned by the hook, which the worker may still run after the test body.
    struct Pass {
        std::atomic<bool> destroyed{false};
        std::atomic<int> calls{0};
        std::atomic<bool> destroyedDuringPass{false};
    };
    const auto pass = std::make_shared<Pass>();
    deliveries().setHook([this, pass] {
        if (pass->calls++ == 0) gate.wait();
        if (pass->destroyed.load()) pass->destroyedDuringPass = true;
    });
    ASSERT_EQ(pushAudio(frameOf(100, 1)), 0);
    flush();
    ASSERT_TRUE(awaitDeliveries(1));  // the worker is now held in the first callback

    std::thread destroyer([pass] {
        PluginMan::free_instance();
        pass->destroyed = true;
    });
    // The instance is withdrawn first: from here on the destruction is under way.
    while (encEngineInstance.load() != nullptr) std::this_thread::yield();
    gate.open();
    destroyer.join();

    EXPECT_FALSE(pass->destroyedDuringPass.load());
    EXPECT_EQ(pass->calls.load(), 2);  // the pass ran to its end
}

// Media entries on plug-in threads keep running while the engine goes: each
// either appends to the engine or finds none, never an engine being freed.
// Large frames, in a buffer that holds several of them below its high-water
// mark, keep their copies into the buffer (made outside the buffer lock)
// under way for longer than the destruction of an idle engine takes.
struct OverlapCase {
    const char* name;
    std::size_t frameLength;
    int sizeKB;
    int takenFirst;  // frames appended before the engine goes
};

class ShutDownOverlapTest : public EngineTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(ShutDownOverlapTest, MediaEntriesFindNoEngineOnceItIsGone) {
    startEngine(GetParam().sizeKB);
    std::atomic<bool> stop{false};
    std::atomic<bool> gone{false};
    std::atomic<int> taken{0};
    std::atomic<int> takenAfterGone{0};
    std::vector<std::thread> plugins;
    for (int thread = 0; thread < 4; ++thread) {
        plugins.emplace_back([&, thread] {
            const std::vector<std::uint8_t> frame =
                frameOf(GetParam().frameLength, static_cast<std::uint8_t>(thread));
            while (!stop.load()) {
                const bool goneBefore = gone.load();
                if (pushAudio(frame) == 0) {
                    ++taken;
                    if (goneBefore) ++takenAfterGone;
                }
            }
        });
    }
    // No early return while the plug-in threads run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (taken.load() < GetParam().takenFirst) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "only " << taken.load() << " frames taken";
            break;
        }
        std::this_thread::yield();
    }
    PluginMan::free_instance();
    gone = true;
    std::this_thread::yield();
    stop = true;
    for (std::thread& plugin : plugins) plugin.join();
    EXPECT_EQ(takenAfterGone.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Frames, ShutDownOverlapTest,
                         ::testing::Values(OverlapCase{"Small", 200, 64, 100},
                                           OverlapCase{"Large", 4 << 20, 64 * 1024, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
