// A manager with an engine, one recipient and a device object whose six host
// callbacks record every record the engine delivers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "PluginFolder.h"
#include "RecordReceiver.h"
#include "TestKeys.h"
#include "encryption/MediaEntries.h"
#include "pluginhost/CNetCamera.h"
#include "telvar/EncryptionFormat.h"
#include "telvar/NetDevice.h"
#include "telvar/PluginMan.h"

namespace enctest {

enum class Route { Video, ImportVideo, Audio, ImportAudio, MetaData, ImportMetaData };

// One call of a host callback, copied during the call.
struct Delivery {
    Route route;
    INetworkCamera* device = nullptr;
    const std::uint8_t* address = nullptr;  // where the record lay during the call
    std::vector<std::uint8_t> record;
    // The arguments after the length, the description pointer left out.
    std::vector<Telvar::ArgWord> args;
    Telvar::VideoFrameInfo video{};
    Telvar::AudioFrameInfo audio{};
    // Copies of what the delivered video description's words 8 to 10 held.
    std::vector<std::uint8_t> block, smallBlock;
    std::vector<Telvar::FrameInfoEntry> listEntries;
    bool hasList = false;
};

// Every delivery of the process, in order.
class DeliveryLog {
public:
    void add(Delivery delivery);
    // Waits (a condition wait) until `count` deliveries were made.
    bool waitFor(std::size_t count,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    // Waits until a delivery to `device` was made.
    bool waitForDevice(const INetworkCamera* device,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    std::vector<Delivery> snapshot();
    // The deliveries made so far, which the log then forgets.
    std::vector<Delivery> take();
    void clear();
    // Runs in every callback, after the delivery was logged.
    void setHook(std::function<void()> hook);

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Delivery> deliveries;
    std::function<void()> hook;
};

DeliveryLog& deliveries();
// Stores the recording callbacks in the device object's fields.
void recordInto(Telvar::CNetCamera& device);
// Registers the recording callbacks through the device object's setters, as
// a host does; the plug-in learns the trampolines.
void registerRecorders(INetworkCamera& device);

// Holds host callbacks (the engine's worker) until opened. The fixture opens
// it before the engine goes, so a test that stops early never leaves the
// worker waiting on something the test has already freed.
class CallbackGate {
public:
    void wait();
    void open();

private:
    std::mutex lock;
    std::condition_variable opened;
    bool isOpen = false;
};

// A test clock for the key-package window, counting how often it was read.
void setFakeTime(std::uint64_t fileTime);
std::uint64_t fakeTime();
std::uint64_t fakeTimeReads();

constexpr std::uint64_t ticksPerSecond = 10000000ULL;

class EngineTest : public testsupport::ManagerTest {
public:
    // A frame with fixed argument words (5x video, 6x audio, 7x metadata).
    std::int32_t pushVideo(const std::vector<std::uint8_t>& frame, Telvar::VideoFrameInfo info = {},
                           std::int32_t importId = -1);
    std::int32_t pushAudio(const std::vector<std::uint8_t>& frame, std::int32_t importId = -1);
    std::int32_t pushMetaData(const std::vector<std::uint8_t>& frame, std::int32_t importId = -1);

protected:
    void SetUp() override;
    void TearDown() override;

    // Engine with waitPeriodMs 0 unless given, so that passes run only when a
    // push crosses a high-water mark (see flush()); recipients by key index.
    void startEngine(int sizeKB = 64, const std::vector<int>& recipientKeys = {0},
                     int waitPeriodMs = 0);
    // Lets the key-package window of the current key close: a pass that
    // ends 61 s after the key.
    void closeKeyPackageWindow();
    // The worker closes the window at the end of a pass, after its records
    // were delivered: waits for that.
    void awaitKeyPackageWindowClosed();
    void setRecipients(const std::vector<int>& recipientKeys);
    void newKey();
    // Appends a metadata frame that crosses the byte high-water mark of a
    // buffer holding little else, so the worker runs a pass now.
    void flush();
    // Waits until `count` records were delivered. Nothing repeats the
    // wake-up of the append that crossed a mark: were it lost, the worker
    // would wait its whole period, and the wait fails.
    bool awaitDeliveries(std::size_t count);
    // The frames the deliveries decrypt to, for recipient key 0.
    std::vector<std::vector<std::uint8_t>> openAll(const std::vector<Delivery>& records,
                                                   int recipientKey = 0);
    static RecordView view(const Delivery& delivery);

    // What a test's callback hook uses must outlive the engine, whose worker
    // may call the hook until the engine is destroyed in TearDown: fixture
    // members, or state the hook owns.
    CallbackGate gate;
    Telvar::CNetCamera device{nullptr, nullptr, nullptr};
    Telvar::PluginMan::WrappedKeyList pairs;
    std::size_t flushLength = 0;
};

std::vector<std::uint8_t> frameOf(std::size_t length, std::uint8_t seed);
std::string serialOf(int recipientKey);

}  // namespace enctest
