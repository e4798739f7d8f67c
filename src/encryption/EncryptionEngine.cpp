// The engine's life cycle and its worker: swap, re-key, one cipher pass,
// headers and delivery.
#include "encryption/EncryptionEngine.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "encryption/MediaEntries.h"
#include "encryption/RecordDelivery.h"
#include "platform/platform.h"
#include "telvar/PluginRecords.h"

namespace Telvar {

namespace {

constexpr std::int64_t longestWaitMs = 100000000;
// The counter is restarted well before the 64-bit block index runs out.
constexpr std::uint64_t rekeyBlockLimit = 0xFFFFFFFFFF000000ULL;
// Video records carry the key package for 60 s after each new key.
constexpr std::uint64_t keyPackageWindowTicks = 600000000ULL;

bool carriesKeyPackage(PacketKind kind) {
    return kind == PacketKind::VideoWithKey || kind == PacketKind::AudioWithKey ||
           kind == PacketKind::MetaDataWithKey;
}

}  // namespace

BriefLock EncryptionEngine::bufferLock;

EncryptionEngine::EncryptionEngine(std::int32_t bufferSizeKB, std::int32_t waitPeriodMs)
    : bufferSizeKB(bufferSizeKB),
      waitPeriodMs(waitPeriodMs),
      output(EncFormat::maxHeaderLength + static_cast<std::size_t>(bufferSizeKB) * 1024, 0),
      filling(std::make_shared<BufferedData>(static_cast<std::uint32_t>(bufferSizeKB))),
      draining(std::make_shared<BufferedData>(static_cast<std::uint32_t>(bufferSizeKB))) {
    worker = std::thread(&EncryptionEngine::run, this);
}

EncryptionEngine::~EncryptionEngine() {
    withdrawEncEngineInstance(this);
    {
        std::lock_guard<std::mutex> guard(waitLock);
        running = false;
        wakeUp.notify_all();
    }
    try {
        if (worker.joinable()) worker.join();
    } catch (...) {
    }
    // Entries that appended before the withdrawal may still fill their
    // records; with the worker gone, no buffer changes meanwhile.
    filling->awaitReservations();
    draining->awaitReservations();
    cipherCtx.stop();
    recipients.clear();
    // The buffers go with the engine; records still in them are dropped
    // undelivered and their attachments freed.
}

void EncryptionEngine::run() {
    const std::chrono::milliseconds period(waitPeriodMs == 0 ? longestWaitMs : waitPeriodMs);
    std::unique_lock<std::mutex> wait(waitLock);
    while (running) {
        // A wake-up asked for while the worker was in a pass is kept, so that
        // a buffer past its high-water mark waits for no time-out.
        workerWaiting.store(true);
        wakeUp.wait_for(wait, period, [this] { return !running || wakeRequested.load(); });
        workerWaiting.store(false);
        {
            std::lock_guard<BriefLock> buffers(bufferLock);
            wakeRequested.store(false, std::memory_order_relaxed);
            if (filling->bytesUsed == 0) continue;
            std::swap(filling, draining);
            draining->inUse = true;
        }
        // Records swapped out during shut-down are dropped undelivered.
        if (!running || !runPass()) return;
    }
}

void EncryptionEngine::requestWakeUp() {
    // The request stands until the worker swaps the buffers.
    if (wakeRequested.load(std::memory_order_relaxed)) return;
    wakeRequested.store(true);
    // A worker not yet waiting tests the request before it waits (both
    // flags are sequentially consistent, so one side sees the other's).
    if (!workerWaiting.load()) return;
    // One that tested it before the request holds waitLock until it waits:
    // notifying once waitLock was free lands inside the wait. Never a
    // blocking lock: waitLock is the worker's for whole passes, and a host
    // callback on the worker may append too.
    while (!waitLock.try_lock()) {
        if (!workerWaiting.load()) return;  // it woke meanwhile and will swap
        std::this_thread::yield();
    }
    waitLock.unlock();
    wakeUp.notify_one();
}

bool EncryptionEngine::runPass() {
    draining->awaitReservations();
    rekeyIfDue();
    const std::shared_ptr<AES_Setting> key = std::atomic_load(&currentKey);
    if (!cipherCtx.started() && !cipherCtx.start(key->key.data(), key->iv.data())) return false;

    if (cipherCtx.apply(draining->payload.data(), output.data() + EncFormat::maxHeaderLength,
                        draining->bytesUsed))
        deliverPass(*key);
    // A failed pass still used up its counter blocks.
    blockCounter += draining->bytesUsed / EncFormat::counterBlockLength;
    closeKeyPackageWindow();
    draining->clear();
    return true;
}

void EncryptionEngine::makeCurrent(std::shared_ptr<AES_Setting> key) {
    const auto header =
        static_cast<std::uint32_t>(EncFormat::keyHeaderLength(key->keyPackage.size()));
    std::atomic_store(&currentKey, std::move(key));
    currentKeyHeader.store(header, std::memory_order_release);
}

void EncryptionEngine::rekeyIfDue() {
    std::unique_lock<std::mutex> keys(keyLock);
    const bool adopt = pendingKey != nullptr;
    if (!adopt && blockCounter <= rekeyBlockLimit) return;
    cipherCtx.stop();
    if (adopt) makeCurrent(std::move(pendingKey));
    keys.unlock();
    blockCounter = 0;
    std::atomic_load(&currentKey)->resetIV();
}

void EncryptionEngine::deliverPass(const AES_Setting& key) {
    const std::vector<std::uint8_t>& package = key.keyPackage;
    const auto keyHeader =
        static_cast<std::uint16_t>(EncFormat::keyHeaderLength(package.size()));
    const auto keyCount = static_cast<std::uint32_t>(
        (package.size() - EncFormat::keyCheckLength) / sizeof(KeyPackageEntry));
    std::uint8_t* const ciphertext = output.data() + EncFormat::maxHeaderLength;

    for (std::int32_t index = 0; index <= draining->lastSlot; ++index) {
        PacketSlot& slot = draining->slots[index];
        if (slot.kind == PacketKind::Empty) break;
        const bool withKey = carriesKeyPackage(slot.kind);
        const std::uint16_t headerLength =
            withKey ? keyHeader : static_cast<std::uint16_t>(EncFormat::plainHeaderLength);
        std::uint8_t* const record = ciphertext + slot.payloadOffset - headerLength;
        writeRecordHeader(record, headerLength, slot.length,
                          blockCounter + static_cast<std::uint64_t>(slot.payloadOffset) /
                                             EncFormat::counterBlockLength,
                          withKey ? keyCount : 0);
        if (withKey)
            std::memcpy(record + EncFormat::keyPackageOffset, package.data(), package.size());
        deliverRecord(slot, record, headerLength + slot.length);
        slot.release();
    }
}

void EncryptionEngine::closeKeyPackageWindow() {
    if (!includeKeyPackage.load(std::memory_order_relaxed)) return;
    // Under keyLock, so that a key made meanwhile keeps its own window.
    std::lock_guard<std::mutex> keys(keyLock);
    const std::uint64_t now = platform::fileTimeNow();
    const std::uint64_t madeAt = keyTime.load(std::memory_order_relaxed);
    if (now > madeAt && now - madeAt > keyPackageWindowTicks)
        includeKeyPackage.store(false, std::memory_order_relaxed);
}

int EncryptionEngine::setPublicKeys(const std::vector<std::string>& texts) {
    recipients.clear();
    RecipientList list = readRecipients(texts);
    recipients = std::move(list.recipients);
    // The recipients that could be read are kept all the same.
    return list.unusableTexts == 0 ? DevResult::Success : DevResult::InvalidData;
}

int EncryptionEngine::generateNewKey(WrappedKeyList& pairs) {
    auto key = std::make_shared<AES_Setting>();
    if (!key->generate(recipients, pairs)) return DevResult::InternalError;
    std::lock_guard<std::mutex> keys(keyLock);
    keyTime.store(platform::fileTimeNow(), std::memory_order_relaxed);
    includeKeyPackage.store(true, std::memory_order_relaxed);
    if (std::atomic_load(&currentKey) == nullptr)
        makeCurrent(std::move(key));
    else
        pendingKey = std::move(key);
    return DevResult::Success;
}

}  // namespace Telvar
