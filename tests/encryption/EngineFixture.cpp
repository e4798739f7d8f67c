// The engine fixture and its recording host callbacks.
#include "EngineFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "encryption/EncryptionEngine.h"
#include "platform/platform.h"

namespace enctest {

namespace {

using Telvar::ArgWord;
using Telvar::AudioFrameInfo;
using Telvar::VideoFrameInfo;

std::atomic<std::uint64_t> fakeNow{0};
std::atomic<std::uint64_t> fakeReads{0};

std::uint64_t readFakeTime() {
    ++fakeReads;
    return fakeNow.load();
}

void copyAttachments(Delivery& delivery, const VideoFrameInfo* info) {
    namespace Fmt = Telvar::EncFormat;
    delivery.video = *info;
    if (const auto* block = reinterpret_cast<const std::uint8_t*>(info->words[Fmt::videoBlockWord]))
        delivery.block.assign(block, block + Fmt::videoBlockLength);
    if (const auto* small =
            reinterpret_cast<const std::uint8_t*>(info->words[Fmt::videoSmallBlockWord]))
        delivery.smallBlock.assign(small, small + Fmt::videoSmallBlockLength);
    if (const auto* list =
            reinterpret_cast<const Telvar::FrameInfoList*>(info->words[Fmt::videoFrameListWord])) {
        delivery.hasList = true;
        delivery.listEntries.assign(list->entries, list->entries + list->count);
    }
}

Delivery start(Route route, INetworkCamera* device, const std::uint8_t* data, std::uint32_t length) {
    Delivery delivery;
    delivery.route = route;
    delivery.device = device;
    delivery.address = data;
    delivery.record.assign(data, data + length);
    return delivery;
}

std::int32_t TELVAR_CALLBACK onVideo(INetworkCamera* device, const std::uint8_t* data,
                                     std::uint32_t length, ArgWord v1, ArgWord v2, ArgWord v3,
                                     VideoFrameInfo* info, ArgWord v4, ArgWord v5) {
    Delivery delivery = start(Route::Video, device, data, length);
    delivery.args = {v1, v2, v3, v4, v5};
    copyAttachments(delivery, info);
    deliveries().add(std::move(delivery));
    return 7;
}

std::int32_t TELVAR_CALLBACK onImportVideo(INetworkCamera* device, const std::uint8_t* data,
                                           std::uint32_t length, ArgWord v1, ArgWord v2,
                                           ArgWord v3, VideoFrameInfo* info, ArgWord v4,
                                           std::int32_t importId, ArgWord v5) {
    Delivery delivery = start(Route::ImportVideo, device, data, length);
    delivery.args = {v1, v2, v3, v4, static_cast<ArgWord>(importId), v5};
    copyAttachments(delivery, info);
    deliveries().add(std::move(delivery));
    return 7;
}

std::int32_t TELVAR_CALLBACK onAudio(INetworkCamera* device, const std::uint8_t* data,
                                     std::uint32_t length, ArgWord v1, ArgWord v2, ArgWord v3,
                                     AudioFrameInfo* info, ArgWord v4) {
    Delivery delivery = start(Route::Audio, device, data, length);
    delivery.args = {v1, v2, v3, v4};
    delivery.audio = *info;
    deliveries().add(std::move(delivery));
    return 7;
}

std::int32_t TELVAR_CALLBACK onImportAudio(INetworkCamera* device, const std::uint8_t* data,
                                           std::uint32_t length, ArgWord v1, ArgWord v2,
                                           ArgWord v3, AudioFrameInfo* info,
                                           std::int32_t importId, ArgWord v4) {
    Delivery delivery = start(Route::ImportAudio, device, data, length);
    delivery.args = {v1, v2, v3, static_cast<ArgWord>(importId), v4};
    delivery.audio = *info;
    deliveries().add(std::move(delivery));
    return 7;
}

std::int32_t TELVAR_CALLBACK onMetaData(INetworkCamera* device, const std::uint8_t* data,
                                        std::uint32_t length, ArgWord v1, ArgWord v2, ArgWord v3,
                                        ArgWord v4, ArgWord v5) {
    Delivery delivery = start(Route::MetaData, device, data, length);
    delivery.args = {v1, v2, v3, v4, v5};
    deliveries().add(std::move(delivery));
    return 7;
}

std::int32_t TELVAR_CALLBACK onImportMetaData(INetworkCamera* device, const std::uint8_t* data,
                                              std::uint32_t length, ArgWord v1, ArgWord v2,
                                              ArgWord v3, ArgWord v4, std::int32_t importId,
                                              ArgWord v5) {
    Delivery delivery = start(Route::ImportMetaData, device, data, length);
    delivery.args = {v1, v2, v3, v4, static_cast<ArgWord>(importId), v5};
    deliveries().add(std::move(delivery));
    return 7;
}

}  // namespace

void DeliveryLog::add(Delivery delivery) {
    std::function<void()> run;
    {
        std::lock_guard<std::mutex> guard(lock);
        deliveries.push_back(std::move(delivery));
        run = hook;
        changed.notify_all();
    }
    if (run) run();
}

bool DeliveryLog::waitFor(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, timeout,
                            [&] { return deliveries.size() >= count; });
}

bool DeliveryLog::waitForDevice(const INetworkCamera* device, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, timeout, [&] {
        for (const Delivery& delivery : deliveries)
            if (delivery.device == device) return true;
        return false;
    });
}

std::vector<Delivery> DeliveryLog::snapshot() {
    std::lock_guard<std::mutex> guard(lock);
    return deliveries;
}

std::vector<Delivery> DeliveryLog::take() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<Delivery> taken;
    taken.swap(deliveries);
    return taken;
}

void DeliveryLog::clear() {
    std::lock_guard<std::mutex> guard(lock);
    deliveries.clear();
    hook = nullptr;
}

void DeliveryLog::setHook(std::function<void()> newHook) {
    std::lock_guard<std::mutex> guard(lock);
    hook = std::move(newHook);
}

DeliveryLog& deliveries() {
    static DeliveryLog log;
    return log;
}

void recordInto(Telvar::CNetCamera& device) {
    device.videoClbk = &onVideo;
    device.audioClbk = &onAudio;
    device.metaDataClbk = &onMetaData;
    device.importVideoClbk = &onImportVideo;
    device.importAudioClbk = &onImportAudio;
    device.importMetaDataClbk = &onImportMetaData;
}

void registerRecorders(INetworkCamera& device) {
    device.SetMetaDataClbk(&onMetaData, 0);
    static_cast<INetVideoChan&>(device).SetVideoClbk(&onVideo, 0);
    static_cast<INetAudioDev&>(device).SetAudioClbk(&onAudio, 0);
    static_cast<INetImportVideo&>(device).SetImportClbk(&onImportVideo, &onImportAudio,
                                                        &onImportMetaData, 0, 0);
}

void CallbackGate::wait() {
    std::unique_lock<std::mutex> guard(lock);
    opened.wait(guard, [this] { return isOpen; });
}

void CallbackGate::open() {
    std::lock_guard<std::mutex> guard(lock);
    isOpen = true;
    opened.notify_all();
}

void setFakeTime(std::uint64_t fileTime) { fakeNow.store(fileTime); }
std::uint64_t fakeTime() { return fakeNow.load(); }
std::uint64_t fakeTimeReads() { return fakeReads.load(); }

std::vector<std::uint8_t> frameOf(std::size_t length, std::uint8_t seed) {
    std::vector<std::uint8_t> frame(length);
    for (std::size_t i = 0; i < length; ++i)
        frame[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return frame;
}

std::string serialOf(int recipientKey) {
    return "7E57" + std::to_string(1000 + recipientKey);
}

void EngineTest::SetUp() {
    ManagerTest::SetUp();
    deliveries().clear();
    setFakeTime(130000000000000000ULL);
    Telvar::platform::setClocksForTesting(&readFakeTime, nullptr);
    recordInto(device);
}

void EngineTest::TearDown() {
    gate.open();
    ManagerTest::TearDown();  // the engine goes with the manager
    deliveries().clear();
    Telvar::platform::setClocksForTesting(nullptr, nullptr);
}

void EngineTest::startEngine(int sizeKB, const std::vector<int>& recipientKeys,
                             int waitPeriodMs) {
    ASSERT_EQ(manager->EncEngineInit(sizeKB, waitPeriodMs), 0);
    flushLength = static_cast<std::size_t>(sizeKB) * 1024 * 85 / 100 - 600;
    setRecipients(recipientKeys);
    newKey();
}

void EngineTest::closeKeyPackageWindow() {
    const std::size_t before = deliveries().snapshot().size();
    setFakeTime(fakeTime() + 61 * ticksPerSecond);
    flush();
    ASSERT_TRUE(awaitDeliveries(before + 1));
    awaitKeyPackageWindowClosed();
}

void EngineTest::awaitKeyPackageWindowClosed() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Telvar::encEngineInstance.load()->keyPackageWindow()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::yield();
    }
}

void EngineTest::setRecipients(const std::vector<int>& recipientKeys) {
    std::vector<std::string> texts;
    for (int index : recipientKeys) texts.push_back(certificatePem(rsaKey(index), serialOf(index)));
    ASSERT_EQ(manager->EncSetPublicKeys(texts), 0);
}

void EngineTest::newKey() { ASSERT_EQ(manager->EncGenerateNewAESKey(pairs), 0); }

void EngineTest::flush() { ASSERT_EQ(pushMetaData(frameOf(flushLength, 99)), 0); }

bool EngineTest::awaitDeliveries(std::size_t count) { return deliveries().waitFor(count); }

std::int32_t EngineTest::pushVideo(const std::vector<std::uint8_t>& frame,
                                   Telvar::VideoFrameInfo info, std::int32_t importId) {
    return Telvar::EncPushVideo(&device, frame.data(), static_cast<std::uint32_t>(frame.size()),
                                0, 51, 52, &info, 53, importId, 54);
}

std::int32_t EngineTest::pushAudio(const std::vector<std::uint8_t>& frame, std::int32_t importId) {
    Telvar::AudioFrameInfo info{};
    return Telvar::EncPushAudio(&device, frame.data(), static_cast<std::uint32_t>(frame.size()),
                                61, 62, 63, &info, importId, 64);
}

std::int32_t EngineTest::pushMetaData(const std::vector<std::uint8_t>& frame,
                                      std::int32_t importId) {
    return Telvar::EncPushMetaData(&device, frame.data(),
                                   static_cast<std::uint32_t>(frame.size()), 71, 72, 73, 74,
                                   importId, 75);
}

std::vector<std::vector<std::uint8_t>> EngineTest::openAll(const std::vector<Delivery>& records,
                                                           int recipientKey) {
    RecordReceiver receiver(rsaKey(recipientKey), serialOf(recipientKey));
    std::vector<std::vector<std::uint8_t>> frames;
    for (const Delivery& delivery : records) {
        std::vector<std::uint8_t> frame;
        EXPECT_TRUE(receiver.open(delivery.record, frame)) << receiver.error();
        frames.push_back(std::move(frame));
    }
    return frames;
}

RecordView EngineTest::view(const Delivery& delivery) {
    RecordView result;
    EXPECT_TRUE(readRecord(delivery.record.data(), delivery.record.size(), result));
    return result;
}

}  // namespace enctest
