// The media encryption engine: the double buffer the media entries append
// to, the worker that encrypts each buffer in one AES-256-CTR pass and hands
// every record back to its device object, and the media keys.
//
// A buffered record names its device object by a plain pointer until it is
// delivered. The host deletes a device object only after it has stopped
// routing that device's media to the engine (stream mask without engine bits,
// media stopped) and the engine has delivered what it holds, which at the
// latest is the end of the next pass, or after the engine itself is gone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "encryption/AesCtr.h"
#include "encryption/AesSetting.h"
#include "encryption/BriefLock.h"
#include "encryption/BufferedData.h"
#include "encryption/KeyPackage.h"

namespace Telvar {

class EncryptionEngine {
public:
    // Largest buffer size: a whole buffer is one cipher call, whose length is
    // an int.
    static constexpr std::int32_t maxBufferSizeKB = 0x7FFFFFFF / 1024;

    // Starts the worker. A waitPeriodMs of 0 selects 100,000,000 ms.
    EncryptionEngine(std::int32_t bufferSizeKB, std::int32_t waitPeriodMs);
    // Withdraws encEngineInstance (when it names this engine), stops the
    // worker after its current pass and drops what is still buffered.
    ~EncryptionEngine();
    EncryptionEngine(const EncryptionEngine&) = delete;
    EncryptionEngine& operator=(const EncryptionEngine&) = delete;

    // Replaces the recipients by the certificates of `texts`: 0, or 1 when a
    // non-empty text gave no usable recipient (the others are kept).
    int setPublicKeys(const std::vector<std::string>& texts);
    // Makes a new media key, appending its wrapped keys to `pairs`: 0, or 4
    // when no key could be made.
    int generateNewKey(WrappedKeyList& pairs);

    // --- the append side, used by the media entries under appendLock() ---
    // Process-wide, as at most one engine exists at a time: the entries find
    // the engine under the lock they append under, so the engine's
    // withdrawal needs no gate of its own in front of every append.
    static BriefLock& appendLock() { return bufferLock; }
    // Reserves the next slot, the header space and the frame's place in the
    // filling buffer into `reservation`, which fills the slot's common fields
    // and takes the frame there once appendLock() is released. The aligned
    // length, or -1 when the record does not fit or no media key exists yet.
    std::int32_t addRecord(std::uint32_t length, bool withKeyPackage, PassArgs passArgs,
                           INetworkCamera* source, ArgWord tailArg, Reservation& reservation);
    // While true every video record carries the key package.
    bool keyPackageWindow() const { return includeKeyPackage.load(std::memory_order_relaxed); }

private:
    void run();
    // Asks the worker for a pass; called under bufferLock.
    void requestWakeUp();
    // One pass over the swapped buffer; false when the worker has to end.
    bool runPass();
    // Adopts a pending key, or restarts the counter before it runs out.
    void rekeyIfDue();
    void deliverPass(const AES_Setting& key);
    void closeKeyPackageWindow();
    // Stores the key the passes use from now on, under keyLock.
    void makeCurrent(std::shared_ptr<AES_Setting> key);

    std::int32_t bufferSizeKB;
    std::int32_t waitPeriodMs;
    std::shared_ptr<AES_Setting> currentKey;  // std::atomic_load / std::atomic_store
    // The key-carrying header length of currentKey, 0 while there is none:
    // all that an append needs of the key, read without taking a reference.
    std::atomic<std::uint32_t> currentKeyHeader{0};
    std::shared_ptr<AES_Setting> pendingKey;  // under keyLock
    std::vector<RecipientKey> recipients;
    AesCtrStream cipherCtx;
    // The ciphertext of one pass, behind room for the longest header: a
    // header is written just in front of its record's ciphertext, over the
    // tail of records already delivered, so it fits whatever header space
    // was reserved for it.
    std::vector<std::uint8_t> output;
    std::uint64_t blockCounter = 0;
    std::atomic<std::uint64_t> keyTime{0};
    std::thread worker;
    static BriefLock bufferLock;
    std::shared_ptr<BufferedData> filling;
    std::shared_ptr<BufferedData> draining;
    bool running = true;  // under waitLock
    std::mutex waitLock;
    std::condition_variable wakeUp;
    // Set by the first append past a high-water mark (under bufferLock),
    // cleared when the worker looks at the filling buffer.
    std::atomic<bool> wakeRequested{false};
    // True from just before the worker tests wakeRequested until its wait
    // ends. Meanwhile the worker takes no other lock and holds waitLock only
    // on its way into the wait and out of it, so an append may spin on it.
    std::atomic<bool> workerWaiting{false};
    std::mutex keyLock;
    std::atomic<bool> includeKeyPackage{true};
};

}  // namespace Telvar
