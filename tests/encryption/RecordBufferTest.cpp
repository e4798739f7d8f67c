// The record buffers: sizes and high-water marks, the passes they trigger,
// and the records they refuse.
#include "EngineFixture.h"
#include "encryption/BufferedData.h"

#if defined(__linux__)
#include "HeldWait.h"
#endif

namespace {

using enctest::deliveries;
using enctest::EngineTest;
using enctest::frameOf;

struct SizeCase {
    std::uint32_t sizeKB;
    std::size_t capacity;
    std::size_t slots;
    std::uint32_t slotHighWater;
    std::uint32_t byteHighWater;
};

TEST(BufferedDataTest, SizesItsPayloadSlotsAndHighWaterMarks) {
    const SizeCase cases[] = {
        {500, 512000, 100, 80, 409600},
        {4, 4096, 0, 0, 3276},
        {5, 5120, 1, 0, 4096},
        // 80 % of the bytes is computed without overflowing 32 bits.
        {60000, 61440000, 12000, 9600, 49152000},
    };
    for (const SizeCase& expected : cases) {
        SCOPED_TRACE(expected.sizeKB);
        const Telvar::BufferedData buffer(expected.sizeKB);
        EXPECT_EQ(buffer.payload.size(), expected.capacity);
        EXPECT_EQ(buffer.slots.size(), expected.slots);
        EXPECT_EQ(buffer.slotHighWater, expected.slotHighWater);
        EXPECT_EQ(buffer.byteHighWater, expected.byteHighWater);
        EXPECT_EQ(buffer.lastSlot, -1);
        EXPECT_EQ(buffer.bytesUsed, 0u);
        EXPECT_FALSE(buffer.inUse);
    }
}

TEST(BufferedDataTest, WakesTheWorkerPastEitherHighWaterMark) {
    Telvar::BufferedData buffer(500);
    EXPECT_FALSE(buffer.pastHighWater(409600));
    EXPECT_TRUE(buffer.pastHighWater(409601));
    buffer.lastSlot = 79;  // 80 records in the buffer
    EXPECT_FALSE(buffer.pastHighWater(0));
    buffer.lastSlot = 80;  // 81 records: the next append wakes the worker
    EXPECT_TRUE(buffer.pastHighWater(0));
}

// Records of one pass lie at ascending places of the engine's output; a new
// pass starts again at its beginning.
bool deliveredInOnePass(const std::vector<enctest::Delivery>& records) {
    for (std::size_t i = 1; i < records.size(); ++i)
        if (records[i].address <= records[i - 1].address) return false;
    return true;
}

TEST_F(EngineTest, AppendFindingEightyOneRecordsWakesTheWorker) {
    startEngine(500);
    for (int record = 0; record < 82; ++record)
        ASSERT_EQ(pushVideo(frameOf(16, static_cast<std::uint8_t>(record))), 0);
    ASSERT_TRUE(awaitDeliveries(82));
    const auto records = deliveries().snapshot();
    EXPECT_TRUE(deliveredInOnePass(records));
    const auto opened = openAll(records);
    for (std::size_t i = 0; i < opened.size(); ++i)
        EXPECT_EQ(opened[i], frameOf(16, static_cast<std::uint8_t>(i)));
}

TEST_F(EngineTest, AppendPastEightyPercentOfTheBytesWakesTheWorkerAndStillFits) {
    startEngine(500);
    ASSERT_EQ(pushMetaData(frameOf(400000, 1)), 0);   // 400,320 bytes: below the mark
    ASSERT_EQ(pushMetaData(frameOf(100000, 2)), 0);   // 500,640 of 512,000
    ASSERT_TRUE(awaitDeliveries(2));
    const auto records = deliveries().snapshot();
    EXPECT_TRUE(deliveredInOnePass(records));
    const auto opened = openAll(records);
    EXPECT_EQ(opened[1], frameOf(100000, 2));
}

// A wake-up asked for while the worker is in a pass is kept: with no wait
// period and nothing appended afterwards, the buffer that crossed its mark
// is still taken at once.
TEST_F(EngineTest, AWakeUpDuringAPassIsNotLost) {
    startEngine(500);
    deliveries().setHook([this] { gate.wait(); });
    flush();
    ASSERT_TRUE(awaitDeliveries(1));  // the worker is held in the callback
    ASSERT_EQ(pushMetaData(frameOf(420000, 2)), 0);  // past the mark: wakes nobody waiting
    gate.open();
    // No further append repeats the wake-up here.
    ASSERT_TRUE(deliveries().waitFor(2));
    EXPECT_EQ(openAll(deliveries().snapshot())[1], frameOf(420000, 2));
}

#if defined(__linux__)
// A wake-up that comes after the worker found none asked for and before it
// waits is kept too. The worker is held in that window (its wait lock held)
// while the buffer crosses its mark; with no wait period, a lost wake-up
// would leave the record buffered for 100,000 s.
TEST_F(EngineTest, AWakeUpJustBeforeTheWorkerWaitsIsNotLost) {
    startEngine(500);
    deliveries().setHook([] { enctest::holdNextTimedWait(); });  // on the worker
    flush();
    ASSERT_TRUE(deliveries().waitFor(1));
    deliveries().setHook(nullptr);
    ASSERT_TRUE(enctest::awaitHeldWait());
    ASSERT_EQ(pushMetaData(frameOf(420000, 2)), 0);  // past the mark
    enctest::releaseHeldWait();
    ASSERT_TRUE(deliveries().waitFor(2, std::chrono::milliseconds(5000)));
    EXPECT_EQ(openAll(deliveries().snapshot())[1], frameOf(420000, 2));
}
#endif

TEST_F(EngineTest, LargestFrameThatFitsFillsTheBufferExactly) {
    startEngine();
    EXPECT_EQ(pushAudio(frameOf(65536 - 320 + 1, 1)), -1);
    const std::vector<std::uint8_t> largest = frameOf(65536 - 320, 2);
    ASSERT_EQ(pushAudio(largest), 0);
    ASSERT_TRUE(awaitDeliveries(1));
    const auto records = deliveries().snapshot();
    EXPECT_EQ(view(records[0]).blockIndex, 20u);  // the refused frame took nothing
    EXPECT_EQ(openAll(records)[0], largest);
}

TEST_F(EngineTest, BufferWithoutSlotsRefusesEveryRecord) {
    startEngine(4);
    EXPECT_EQ(pushAudio(frameOf(1, 1)), -1);
    EXPECT_EQ(pushMetaData(frameOf(0, 1)), -1);
    EXPECT_EQ(pushVideo(frameOf(1, 1)), -1);
}

// While the worker is held in a host callback it swaps nothing: the filling
// buffer takes one record per slot and then refuses, bytes left or not.
TEST_F(EngineTest, FullSlotsRefuseRecordsWhileBytesRemain) {
    startEngine(500);
    deliveries().setHook([this] { gate.wait(); });
    ASSERT_EQ(pushMetaData(frameOf(420000, 1)), 0);  // wakes the worker
    ASSERT_TRUE(awaitDeliveries(1));                 // which is now held in the callback

    for (int record = 0; record < 100; ++record) ASSERT_EQ(pushAudio(frameOf(16, 2)), 0);
    EXPECT_EQ(pushAudio(frameOf(16, 3)), -1);
}

}  // namespace
