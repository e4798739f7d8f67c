// New keys while media flows: adoption at the next pass, the counter
// restart, headers whose package length changed, and the 60-second window
// in which video carries the key package.
#include <thread>

#include "EngineFixture.h"

namespace {

using enctest::deliveries;
using enctest::EngineTest;
using enctest::frameOf;
using enctest::ticksPerSecond;

TEST_F(EngineTest, OfTwoKeysMadeBeforeAnyPassOnlyTheSecondEncrypts) {
    startEngine();
    newKey();
    ASSERT_EQ(pairs.size(), 2u);
    ASSERT_EQ(pushAudio(frameOf(10, 1)), 0);
    flush();
    ASSERT_TRUE(awaitDeliveries(2));
    for (const auto& delivery : deliveries().snapshot())
        EXPECT_EQ(enctest::entryWrappedKey(view(delivery).package, 0), pairs[1].second);
    EXPECT_EQ(openAll(deliveries().snapshot())[0], frameOf(10, 1));
}

TEST_F(EngineTest, RecordsBufferedBeforeANewKeyGoUnderItFromBlockZero) {
    startEngine();
    closeKeyPackageWindow();
    const std::vector<std::uint8_t> plain = frameOf(20, 1);
    const std::vector<std::uint8_t> audio = frameOf(20, 2);
    ASSERT_EQ(pushVideo(plain), 0);  // window closed: a plain record
    ASSERT_EQ(pushAudio(audio), 0);
    newKey();
    flush();
    ASSERT_TRUE(awaitDeliveries(4));

    const auto records = deliveries().snapshot();
    EXPECT_EQ(view(records[1]).headerLength, 32);
    EXPECT_EQ(view(records[1]).blockIndex, 2u);
    EXPECT_EQ(view(records[2]).blockIndex, (32 + 32 + 320) / 16u);
    EXPECT_EQ(enctest::entryWrappedKey(view(records[2]).package, 0), pairs[1].second);
    // The plain record is read with the key the next record brings.
    const auto opened = openAll({records[0], records[2], records[1]});
    EXPECT_EQ(opened[1], audio);
    EXPECT_EQ(opened[2], plain);
}

// A key that cannot be made (238 recipients do not fit a header) leaves
// the engine as it was: the old key encrypts on, no pair is appended and
// the closed key-package window stays closed.
TEST_F(EngineTest, AKeyThatCannotBeMadeChangesNothing) {
    startEngine();
    closeKeyPackageWindow();
    const std::string pem = enctest::certificatePem(enctest::rsaKey(0), enctest::serialOf(0));
    ASSERT_EQ(manager->EncSetPublicKeys(std::vector<std::string>(238, pem)), 0);
    EXPECT_EQ(manager->EncGenerateNewAESKey(pairs), 4);
    ASSERT_EQ(pairs.size(), 1u);

    const std::size_t before = deliveries().snapshot().size();
    ASSERT_EQ(pushVideo(frameOf(20, 1)), 0);
    ASSERT_EQ(pushAudio(frameOf(20, 2)), 0);
    flush();
    ASSERT_TRUE(awaitDeliveries(before + 3));
    const auto records = deliveries().snapshot();
    EXPECT_EQ(view(records[before]).headerLength, 32);
    EXPECT_EQ(enctest::entryWrappedKey(view(records[before + 1]).package, 0), pairs[0].second);
    EXPECT_EQ(openAll(records).back(), frameOf(flushLength, 99));
}

// Header space is reserved with the package length of the key current at
// the append; a pass that adopts a key for another number of recipients
// writes the longer or shorter header in front of each record all the same.
struct LengthChange {
    const char* name;
    std::vector<int> before;
    std::vector<int> after;
};

class PackageLengthChangeTest : public EngineTest,
                                public ::testing::WithParamInterface<LengthChange> {};

TEST_P(PackageLengthChangeTest, RecordsOpenUnderTheAdoptedKey) {
    startEngine(64, GetParam().before);
    const std::vector<std::vector<std::uint8_t>> frames{frameOf(33, 1), frameOf(1, 2),
                                                        frameOf(64, 3)};
    ASSERT_EQ(pushAudio(frames[0]), 0);
    ASSERT_EQ(pushVideo(frames[1]), 0);
    ASSERT_EQ(pushMetaData(frames[2]), 0);
    setRecipients(GetParam().after);
    newKey();
    flush();
    ASSERT_TRUE(awaitDeliveries(4));

    const auto records = deliveries().snapshot();
    const std::size_t header = Telvar::EncFormat::keyHeaderLength(
        Telvar::EncFormat::keyPackageLength(GetParam().after.size()));
    const auto opened = openAll(records);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(view(records[i]).headerLength, header);
        EXPECT_EQ(opened[i], frames[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Recipients, PackageLengthChangeTest,
                         ::testing::Values(LengthChange{"MoreRecipients", {0}, {0, 1}},
                                           LengthChange{"FewerRecipients", {1, 0}, {0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, VideoCarriesTheKeyPackageUntilAPassEndsSixtySecondsAfterTheKey) {
    startEngine();
    const std::uint64_t keyMade = enctest::fakeTime();
    // The video record's header length in a pass that ends `seconds` after
    // the first key.
    const auto videoHeaderAt = [&](std::uint64_t seconds) {
        enctest::setFakeTime(keyMade + seconds * ticksPerSecond);
        const std::size_t before = deliveries().snapshot().size();
        const std::uint64_t reads = enctest::fakeTimeReads();
        EXPECT_EQ(pushVideo(frameOf(8, 1)), 0);
        flush();
        EXPECT_TRUE(awaitDeliveries(before + 2));
        const std::uint16_t header = view(deliveries().snapshot()[before]).headerLength;
        // With the window open the pass ends by reading the clock.
        while (header != 32 && enctest::fakeTimeReads() == reads) std::this_thread::yield();
        return header;
    };
    EXPECT_EQ(videoHeaderAt(59), 320);
    // However quiet the stream was, the first pass after 60 s still finds
    // the window open at the append, and closes it.
    EXPECT_EQ(videoHeaderAt(3600), 320);
    EXPECT_EQ(videoHeaderAt(3601), 32);
    newKey();
    EXPECT_EQ(videoHeaderAt(3602), 320);
    openAll(deliveries().snapshot());
}

}  // namespace
