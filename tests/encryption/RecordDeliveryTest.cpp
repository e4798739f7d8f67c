// Delivered records: which host callback gets them with which arguments, the
// record kinds, the frame-description copies, and the record layout with its
// counter-block numbers. Every record is opened by the test receiver.
#include <cstring>
#include <functional>

#include "EngineFixture.h"

namespace {

using enctest::Delivery;
using enctest::deliveries;
using enctest::EngineTest;
using enctest::frameOf;
using enctest::Route;
using Telvar::ArgWord;
using Telvar::CNetCamera;
using Telvar::VideoFrameInfo;

// Checks what the host gets back for each frame the engine took. The tests share one pattern:
// start the engine, push frames directly or through a device trampoline, flush, wait for a known
// number of deliveries, then compare a snapshot with the expected route, arguments and layout. A
// flush adds a metadata record of its own, so the counts awaited are one higher than the frames
// pushed. Deliveries come in append order, which is why records are picked by index. The payloads
// are judged by opening the records with the test receiver.
struct RouteCase {
    const char* name;
    // Hands a frame of 100 bytes to the engine, directly or by a trampoline.
    std::function<void(EngineTest&, CNetCamera&, const std::vector<std::uint8_t>&)> push;
    Route route;
    std::vector<ArgWord> args;
};

class DeliveryTableTest : public EngineTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(DeliveryTableTest, RecordGoesToTheMatchingCallbackWithItsArguments) {
    startEngine();
    // Only the to-engine bits are set, so the trampolines hand no raw frame to the host and the
    // first delivery is the record itself.
    device.streamMask = Telvar::StreamVideoToEngine | Telvar::StreamAudioToEngine |
                        Telvar::StreamMetaDataToEngine;
    const std::vector<std::uint8_t> frame = frameOf(100, 3);
    GetParam().push(*this, device, frame);
    flush();
    // Two deliveries: the frame of the case, then the record that the flush appends.
    ASSERT_TRUE(awaitDeliveries(2));

    const Delivery delivery = deliveries().snapshot()[0];
    EXPECT_EQ(delivery.route, GetParam().route);
    EXPECT_EQ(delivery.device, &device);
    EXPECT_EQ(delivery.args, GetParam().args);
    // The record is opened by itself. That works for plain video too, because the key-package
    // window is still open after startEngine and the record therefore carries its key.
    EXPECT_EQ(openAll({delivery})[0], frame);
    // Metadata callbacks have no description, so only video and audio can show the mark that tells
    // the host the frame is now a record.
    if (delivery.route == Route::Video || delivery.route == Route::ImportVideo) {
        EXPECT_EQ(delivery.video.words[Telvar::VideoFlagWord], Telvar::FrameEncrypted);
    }
    if (delivery.route == Route::Audio || delivery.route == Route::ImportAudio) {
        EXPECT_EQ(delivery.audio.words[Telvar::AudioFlagWord], Telvar::FrameEncrypted);
    }
}

std::uint32_t lengthOf(const std::vector<std::uint8_t>& frame) {
    return static_cast<std::uint32_t>(frame.size());
}

// Expected arguments leave out the data, the length and the description. Video's fourth argument
// comes back as 0 (11 goes in through the trampoline, 0 comes out), while audio and metadata keep
// theirs. An import id stands just before the last argument: 9 for direct pushes, 6 for
// trampolines. A direct push with import id -1 takes the live route.
std::vector<RouteCase> routeCases() {
    using Frame = std::vector<std::uint8_t>;
    return {
        {"LiveVideo",
         [](EngineTest& test, CNetCamera&, const Frame& f) { test.pushVideo(f, {}, -1); },
         Route::Video, {0, 51, 52, 53, 54}},
        {"ImportVideo",
         [](EngineTest& test, CNetCamera&, const Frame& f) { test.pushVideo(f, {}, 9); },
         Route::ImportVideo, {0, 51, 52, 53, 9, 54}},
        {"LiveAudio", [](EngineTest& test, CNetCamera&, const Frame& f) { test.pushAudio(f, -1); },
         Route::Audio, {61, 62, 63, 64}},
        {"ImportAudio", [](EngineTest& test, CNetCamera&, const Frame& f) { test.pushAudio(f, 9); },
         Route::ImportAudio, {61, 62, 63, 9, 64}},
        {"LiveMetaData",
         [](EngineTest& test, CNetCamera&, const Frame& f) { test.pushMetaData(f, -1); },
         Route::MetaData, {71, 72, 73, 74, 75}},
        {"ImportMetaData",
         [](EngineTest& test, CNetCamera&, const Frame& f) { test.pushMetaData(f, 9); },
         Route::ImportMetaData, {71, 72, 73, 74, 9, 75}},
        // Through the device object's trampolines, with engine bits only.
        {"VideoTrampoline",
         [](EngineTest&, CNetCamera& d, const Frame& f) {
             // The zeroed description leaves FrameEncrypted clear; a frame already marked would
             // not be taken by the engine. It also ends with the lambda, before the test waits for
             // the record, so the delivery cannot rely on the caller's object.
             VideoFrameInfo info{};
             CNetCamera::onVideo(&d, f.data(), lengthOf(f), 11, 12, 13, &info, 14, 15);
         },
         Route::Video, {0, 12, 13, 14, 15}},
        {"ImportVideoTrampoline",
         [](EngineTest&, CNetCamera& d, const Frame& f) {
             VideoFrameInfo info{};
             CNetCamera::onImportVideo(&d, f.data(), lengthOf(f), 11, 12, 13, &info, 14, 6, 15);
         },
         Route::ImportVideo, {0, 12, 13, 14, 6, 15}},
        {"AudioTrampoline",
         [](EngineTest&, CNetCamera& d, const Frame& f) {
             Telvar::AudioFrameInfo info{};
             CNetCamera::onAudio(&d, f.data(), lengthOf(f), 11, 12, 13, &info, 14);
         },
         Route::Audio, {11, 12, 13, 14}},
        {"ImportAudioTrampoline",
         [](EngineTest&, CNetCamera& d, const Frame& f) {
             Telvar::AudioFrameInfo info{};
             CNetCamera::onImportAudio(&d, f.data(), lengthOf(f), 11, 12, 13, &info, 6, 14);
         },
         Route::ImportAudio, {11, 12, 13, 6, 14}},
        {"MetaDataTrampoline",
         [](EngineTest&, CNetCamera& d, const Frame& f) {
             CNetCamera::onMetaData(&d, f.data(), lengthOf(f), 11, 12, 13, 14, 15);
         },
         Route::MetaData, {11, 12, 13, 14, 15}},
        {"ImportMetaDataTrampoline",
         [](EngineTest&, CNetCamera& d, const Frame& f) {
             CNetCamera::onImportMetaData(&d, f.data(), lengthOf(f), 11, 12, 13, 14, 6, 15);
         },
         Route::ImportMetaData, {11, 12, 13, 14, 6, 15}},
    };
}

// The case name becomes the test's suffix, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Routes, DeliveryTableTest, ::testing::ValuesIn(routeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, RecordWithoutARegisteredCallbackGoesNowhere) {
    startEngine();
    // Only the video callback is removed. The push below still returns 0, since a missing receiver
    // is no reason to refuse a frame.
    device.videoClbk = nullptr;
    ASSERT_EQ(pushVideo(frameOf(10, 1)), 0);
    ASSERT_EQ(pushAudio(frameOf(10, 2)), 0);
    flush();
    // Three records are appended but two are delivered: audio and the flush's metadata. Had the
    // video record been delivered, it would have come first and shifted both routes.
    ASSERT_TRUE(awaitDeliveries(2));
    const auto records = deliveries().snapshot();
    EXPECT_EQ(records[0].route, Route::Audio);
    EXPECT_EQ(records[1].route, Route::MetaData);
    EXPECT_EQ(openAll(records)[0], frameOf(10, 2));
}

// Video carries the key package when its description asks for it or while
// the window after a new key is open; audio and metadata always do.
struct KindCase {
    const char* name;
    // Words 0 and 1 of the frame description, the two that can ask for the key package.
    ArgWord word0;
    ArgWord word1;
    bool windowOpen;
    bool keyCarrying;
};

class VideoKindTest : public EngineTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(VideoKindTest, ChoosesTheHeader) {
    startEngine();
    // Must come before the count below, because closing the window produces a delivery of its own.
    if (!GetParam().windowOpen) closeKeyPackageWindow();
    // Index of the record under test: whatever was delivered earlier lies in front of it.
    const std::size_t before = deliveries().snapshot().size();
    VideoFrameInfo info{};
    info.words[0] = GetParam().word0;
    info.words[1] = GetParam().word1;
    const std::vector<std::uint8_t> frame = frameOf(40, 8);
    ASSERT_EQ(pushVideo(frame, info), 0);
    flush();
    ASSERT_TRUE(awaitDeliveries(before + 2));
    const auto records = deliveries().snapshot();
    // With one recipient a key-carrying header takes 320 bytes; a plain one takes 32.
    EXPECT_EQ(view(records[before]).headerLength, GetParam().keyCarrying ? 320 : 32);
    EXPECT_EQ(openAll(records)[before], frame);
}

// The first four cases run with the window closed, so the description alone decides. Word 1 asks
// with 8 but not with 9, so testing for the 8 bit alone would choose the wrong header. The last
// case has the same description as Plain and differs only in the open window.
INSTANTIATE_TEST_SUITE_P(Kinds, VideoKindTest,
                         ::testing::Values(KindCase{"Word0One", 1, 0, false, true},
                                           KindCase{"Word1Eight", 0, 8, false, true},
                                           KindCase{"Word1Nine", 0, 9, false, false},
                                           KindCase{"Plain", 0, 0, false, false},
                                           KindCase{"WindowOpen", 0, 0, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, AudioAndMetaDataAlwaysCarryTheKeyPackage) {
    startEngine();
    // With the window open even plain video would carry the package, and the test would prove
    // nothing about audio and metadata.
    closeKeyPackageWindow();
    const std::size_t before = deliveries().snapshot().size();
    ASSERT_EQ(pushAudio(frameOf(5, 1)), 0);
    ASSERT_EQ(pushMetaData(frameOf(5, 2)), 0);
    flush();
    ASSERT_TRUE(awaitDeliveries(before + 3));
    const auto records = deliveries().snapshot();
    // Looks at the two pushed records and leaves out the third, which belongs to the flush.
    for (std::size_t i = before; i < before + 2; ++i) {
        EXPECT_EQ(view(records[i]).headerLength, 320);
        EXPECT_EQ(view(records[i]).keyCount, 1u);
    }
}

TEST_F(EngineTest, KeysMadeWithoutRecipientsCarryTheKeyCheckAlone) {
    startEngine();
    setRecipients({});
    // The empty recipient list is set before the key is made, as it is the new key whose package
    // has no entries.
    newKey();
    ASSERT_EQ(pushAudio(frameOf(5, 1)), 0);
    flush();
    ASSERT_TRUE(awaitDeliveries(2));
    // The record is only parsed: without an entry for its serial the receiver could not open it.
    const enctest::RecordView record = view(deliveries().snapshot()[0]);
    EXPECT_EQ(record.headerLength, 48);
    EXPECT_EQ(record.keyCount, 0u);
    EXPECT_EQ(record.package.size(), 16u);
    // 320 / 16 = 20, although this record's own header of 48 bytes would fill just 3 blocks.
    EXPECT_EQ(record.blockIndex, 20u);  // behind the space reserved under the first key
}

// The list is copied with 1 to 9 entries only; blocks are copied when given.
struct AttachmentCase {
    const char* name;
    std::int16_t listCount;  // -1: no list
    bool blocks;
};

class AttachmentTest : public EngineTest, public ::testing::WithParamInterface<AttachmentCase> {};

TEST_P(AttachmentTest, DeliveredDescriptionPointsToTheEnginesCopies) {
    startEngine();
    // Ten real entries stand behind the list even when its count is 10, so that case is about the
    // limit and not about bad memory.
    std::vector<Telvar::FrameInfoEntry> entries(10);
    // Each byte gets its own value, 0 to 99, so an entry copied from the wrong place or in the
    // wrong order shows up in the comparison.
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t b = 0; b < 10; ++b)
            entries[i].bytes[b] = static_cast<std::uint8_t>(i * 10 + b);
    Telvar::FrameInfoList list{GetParam().listCount, entries.data()};
    const std::vector<std::uint8_t> block = frameOf(780, 5);
    const std::vector<std::uint8_t> smallBlock = frameOf(12, 6);
    VideoFrameInfo info{};
    // A bit that asks for nothing tested here; it must survive when the engine adds FrameEncrypted
    // to the same word.
    info.words[1] = 0x4;
    // A count of 0 still passes a list pointer, unlike -1, which leaves the word zero.
    if (GetParam().listCount >= 0) info.words[9] = reinterpret_cast<ArgWord>(&list);
    if (GetParam().blocks) {
        info.words[8] = reinterpret_cast<ArgWord>(block.data());
        info.words[10] = reinterpret_cast<ArgWord>(smallBlock.data());
    }
    // Kept for two checks: the push must leave the caller's description as it was, and the
    // delivered pointers must differ from the caller's.
    const VideoFrameInfo original = info;
    const std::vector<std::uint8_t> frame = frameOf(30, 1);
    ASSERT_EQ(Telvar::EncPushVideo(&device, frame.data(), 30, 0, 1, 2, &info, 3, -1, 4), 0);
    EXPECT_EQ(std::memcmp(&info, &original, sizeof info), 0);
    flush();
    ASSERT_TRUE(awaitDeliveries(2));

    const Delivery delivery = deliveries().snapshot()[0];
    EXPECT_EQ(delivery.video.words[1], 0x4 | Telvar::FrameEncrypted);
    // Words 8 to 10 hold the pointers to the large block, the list and the small block. A word
    // that was zero has no pointer to compare.
    for (std::size_t word = 8; word <= 10; ++word) {
        if (original.words[word] != 0) {
            EXPECT_NE(delivery.video.words[word], original.words[word]);
        }
    }
    // Counts 0 and 10 lie just outside the range, 1 and 9 on its edges. Outside it the host must
    // see no list at all, not a shortened one.
    const bool copied = GetParam().listCount >= 1 && GetParam().listCount <= 9;
    EXPECT_EQ(delivery.hasList, copied);
    if (copied) {
        ASSERT_EQ(delivery.listEntries.size(), static_cast<std::size_t>(GetParam().listCount));
        EXPECT_EQ(std::memcmp(delivery.listEntries.data(), entries.data(),
                              delivery.listEntries.size() * sizeof(Telvar::FrameInfoEntry)),
                  0);
    }
    EXPECT_EQ(delivery.block, GetParam().blocks ? block : std::vector<std::uint8_t>{});
    EXPECT_EQ(delivery.smallBlock, GetParam().blocks ? smallBlock : std::vector<std::uint8_t>{});
    EXPECT_EQ(openAll({delivery})[0], frame);
}

INSTANTIATE_TEST_SUITE_P(Attachments, AttachmentTest,
                         ::testing::Values(AttachmentCase{"Nothing", -1, false},
                                           AttachmentCase{"BlocksOnly", -1, true},
                                           AttachmentCase{"EmptyList", 0, true},
                                           AttachmentCase{"OneEntry", 1, false},
                                           AttachmentCase{"NineEntries", 9, true},
                                           AttachmentCase{"TenEntries", 10, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Records lie back to back, each behind its header space, and each says at
// which counter block its payload begins: the pass's starting counter plus
// its payload offset in 16-byte blocks.
TEST_F(EngineTest, RecordsCarryTheirLayoutAndCounterBlocks) {
    startEngine();
    closeKeyPackageWindow();  // one pass of one flush record: 320 + flushLength aligned
    // Counter blocks used up by the earlier pass: the 320-byte header and the flush payload
    // rounded up to 16 bytes. This test's pass goes on from there.
    const std::uint64_t start = (320 + ((flushLength + 15) & ~std::size_t{15})) / 16;
    const std::vector<std::vector<std::uint8_t>> frames{frameOf(1, 1), frameOf(1, 2),
                                                        frameOf(0, 3), frameOf(17, 4)};
    for (const auto& frame : frames) ASSERT_EQ(pushVideo(frame), 0);
    flush();
    ASSERT_TRUE(awaitDeliveries(6));

    const auto records = deliveries().snapshot();
    struct Expected {
        std::size_t length;
        std::uint64_t blockIndex;
        std::ptrdiff_t distanceToNext;
    };
    // Each record takes its 32-byte header plus its payload rounded up to 16. The first begins its
    // payload at start + 2 and takes 48 bytes, or 3 blocks, so the second begins at start + 3 + 2.
    // The empty frame takes its header alone, and 17 bytes take 32 + 32 = 64.
    const Expected expected[] = {{33, start + 2, 48}, {33, start + 5, 48},
                                 {32, start + 8, 32}, {49, start + 10, 64}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Record 0 came from closing the window and record 5 from the final flush; the four frames
        // lie between them.
        const Delivery& record = records[1 + i];
        EXPECT_EQ(record.record.size(), expected[i].length);
        EXPECT_EQ(view(record).blockIndex, expected[i].blockIndex);
        EXPECT_EQ(view(record).headerLength, 32);
        EXPECT_EQ(records[2 + i].address - record.address, expected[i].distanceToNext);
    }
    // The four frames fill 3 + 3 + 2 + 4 = 12 blocks, and the flush record's 320-byte header adds
    // 20.
    EXPECT_EQ(view(records[5]).blockIndex, start + 32);
    // All six are opened in order, because the plain records need the key that record 0 carries.
    const auto opened = openAll(records);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(opened[1 + i], frames[i]);
}

TEST_F(EngineTest, FirstKeyCarryingRecordOfAKeyBeginsAtBlockTwenty) {
    startEngine();
    ASSERT_EQ(pushAudio(frameOf(3, 1)), 0);
    flush();
    ASSERT_TRUE(awaitDeliveries(2));
    // The header's space counts in the block numbers although it is not encrypted: 320 / 16 = 20.
    EXPECT_EQ(view(deliveries().snapshot()[0]).blockIndex, 20u);
}

// 237 recipients make the longest header that headerLength can state.
TEST_F(EngineTest, LongestKeyPackageStillOpens) {
    ASSERT_EQ(manager->EncEngineInit(320, 0), 0);
    const std::string pem = enctest::certificatePem(enctest::rsaKey(0), enctest::serialOf(0));
    // The same certificate 237 times gives entries with one serial, and the receiver uses the
    // first that matches.
    ASSERT_EQ(manager->EncSetPublicKeys(std::vector<std::string>(237, pem)), 0);
    newKey();
    ASSERT_EQ(pushAudio(frameOf(100, 1)), 0);
    // No flush is needed: 65,568 bytes for the first record and 215,456 for this one make 281,024,
    // past the mark of 262,144 and within the buffer's 327,680.
    ASSERT_EQ(pushMetaData(frameOf(150000, 2)), 0);  // past 80 % of 320 KiB
    ASSERT_TRUE(awaitDeliveries(2));
    const auto records = deliveries().snapshot();
    EXPECT_EQ(view(records[0]).headerLength, 65456);
    EXPECT_EQ(view(records[0]).keyCount, 237u);
    const auto opened = openAll(records);
    EXPECT_EQ(opened[0], frameOf(100, 1));
    EXPECT_EQ(opened[1], frameOf(150000, 2));

    ASSERT_EQ(manager->EncSetPublicKeys(std::vector<std::string>(238, pem)), 0);
    // The longer list itself is accepted; the limit shows when a key is made for it. One more
    // entry adds at least 276 bytes, and 65,456 + 276 no longer fits the 16-bit headerLength.
    EXPECT_EQ(manager->EncGenerateNewAESKey(pairs), 4);
}

}  // namespace
