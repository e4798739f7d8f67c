// Plug-in threads pushing media into several device objects while the host
// makes keys and changes recipients, and then destroys the engine with the
// media still flowing. Meant for the ThreadSanitizer build.
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <utility>

#include "PluginDevices.h"

namespace {

using enctest::Delivery;
using enctest::deliveries;
using enctest::PluginDevice;
using enctest::Route;
using Telvar::ArgWord;

constexpr int pluginThreads = 4;
constexpr int deviceCount = 3;
constexpr int keyRounds = 20;
// Frames the plug-in threads push under each key, in batches that fit the
// engine's buffer (128 KiB: 25 slots), so that none is refused however the
// worker is scheduled and each one is delivered.
constexpr int batchesPerRound = 2;
constexpr int framesPerBatch = 20;
constexpr std::size_t recordsPerRound = batchesPerRound * framesPerBatch;

// What frame `seq` of a plug-in thread is: the trampoline, the device, its
// length and bytes. Video, audio and metadata in turn, every fifth an import.
struct Frame {
    Route route;
    int device;
    std::vector<std::uint8_t> bytes;
};

Frame frameAt(int thread, std::uint32_t seq) {
    static const Route live[] = {Route::Video, Route::Audio, Route::MetaData};
    static const Route imported[] = {Route::ImportVideo, Route::ImportAudio,
                                     Route::ImportMetaData};
    const bool import = seq % 5 == 4;
    const std::size_t length = 1 + (seq * 37 + static_cast<std::uint32_t>(thread) * 11) % 1500;
    return {import ? imported[seq % 3] : live[seq % 3],
            static_cast<int>((seq + static_cast<std::uint32_t>(thread)) % deviceCount),
            enctest::frameOf(length, static_cast<std::uint8_t>(seq * 3 + thread))};
}

// Hands the frame to its trampoline with the thread and the sequence number
// in the two values that every record keeps in place.
void push(const PluginDevice& device, int thread, std::uint32_t seq, const Frame& frame) {
    Telvar::VideoFrameInfo video{};
    Telvar::AudioFrameInfo audio{};
    const std::uint8_t* data = frame.bytes.data();
    const auto length = static_cast<std::uint32_t>(frame.bytes.size());
    const auto who = static_cast<ArgWord>(thread);
    INetworkCamera* object = device.object;
    switch (frame.route) {
        case Route::Video:
            device.video(object, data, length, 0, who, seq, &video, 0, 0);
            break;
        case Route::ImportVideo:
            device.importVideo(object, data, length, 0, who, seq, &video, 0, thread, 0);
            break;
        case Route::Audio:
            device.audio(object, data, length, 0, who, seq, &audio, 0);
            break;
        case Route::ImportAudio:
            device.importAudio(object, data, length, 0, who, seq, &audio, thread, 0);
            break;
        case Route::MetaData:
            device.metaData(object, data, length, 0, who, seq, 0, 0);
            break;
        case Route::ImportMetaData:
            device.importMetaData(object, data, length, 0, who, seq, 0, thread, 0);
            break;
    }
}

class MediaStressTest : public enctest::PluginDeviceTest {
protected:
    // Checks each record against the frame its values name.
    void verify(const std::vector<Delivery>& records) {
        for (const Delivery& record : records) {
            ASSERT_GE(record.args.size(), 3u);
            const int thread = static_cast<int>(record.args[1]);
            const auto seq = static_cast<std::uint32_t>(record.args[2]);
            ASSERT_LT(thread, pluginThreads);
            EXPECT_TRUE(seen.emplace(thread, seq).second) << "delivered twice";
            const Frame frame = frameAt(thread, seq);
            EXPECT_EQ(record.route, frame.route);
            EXPECT_EQ(record.device, objects[static_cast<std::size_t>(frame.device)]);
            std::vector<std::uint8_t> opened;
            ASSERT_TRUE(receiver.open(record.record, opened)) << receiver.error();
            EXPECT_EQ(opened, frame.bytes);
        }
    }

    enctest::RecordReceiver receiver{enctest::rsaKey(0), enctest::serialOf(0)};
    std::vector<INetworkCamera*> objects;
    std::set<std::pair<int, std::uint32_t>> seen;
};

TEST_F(MediaStressTest, EveryRecordDeliveredAcrossKeysRecipientsAndShutDownOpens) {
    // The key-package window stays open on the test clock, so every record
    // carries its key and opens on its own.
    startEngine(128, {0}, 2);
    std::vector<PluginDevice> plugins;
    for (int i = 0; i < deviceCount; ++i) {
        plugins.push_back(addDevice());
        ASSERT_NE(plugins.back().object, nullptr);
        plugins.back().object->SetStreamMask(Telvar::StreamVideoToEngine |
                                             Telvar::StreamAudioToEngine |
                                             Telvar::StreamMetaDataToEngine);
        objects.push_back(plugins.back().object);
    }

    // The host hands out frames to push, so that the records to check stay
    // few however fast the threads run.
    std::atomic<int> budget{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < pluginThreads; ++thread) {
        threads.emplace_back([&, thread] {
            for (std::uint32_t seq = 0; !stop.load();) {
                if (budget.fetch_sub(1) <= 0) {
                    budget.fetch_add(1);
                    // Sleep rather than spin: spinning threads can starve the
                    // engine's worker on a loaded machine.
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    continue;
                }
                const Frame frame = frameAt(thread, seq);
                push(plugins[static_cast<std::size_t>(frame.device)], thread, seq, frame);
                ++seq;
            }
        });
    }

    // Recipient 0, whose receiver opens the records, stays on every list.
    const std::vector<std::vector<int>> recipientLists = {{0, 1}, {1, 0}, {0}};
    std::size_t delivered = 0;
    for (int round = 0; round < keyRounds && !HasFailure(); ++round) {
        setRecipients(recipientLists[static_cast<std::size_t>(round) % recipientLists.size()]);
        newKey();
        for (int batch = 1; batch <= batchesPerRound; ++batch) {
            budget += framesPerBatch;
            EXPECT_TRUE(deliveries().waitFor(static_cast<std::size_t>(batch * framesPerBatch)));
        }
        const std::vector<Delivery> records = deliveries().take();
        delivered += records.size();
        verify(records);
    }
    budget += 10 * framesPerBatch;
    destroyManager();  // while the plug-in threads push on
    while (budget.load() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    stop = true;
    for (std::thread& thread : threads) thread.join();

    const std::vector<Delivery> records = deliveries().take();
    delivered += records.size();
    verify(records);
    EXPECT_GE(delivered, keyRounds * recordsPerRound);
    EXPECT_EQ(seen.size(), delivered);
}

}  // namespace
