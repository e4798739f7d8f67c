// The engine's worker pass over a full buffer beside a raw EVP_EncryptUpdate
// over the same bytes, the cost of one media entry per frame, and the
// sustained stream of producer threads beside the raw cipher rate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include "RawCipher.h"
#include "encryption/MediaEntries.h"
#include "pluginhost/CNetCamera.h"
#include "telvar/EncryptionFormat.h"
#include "telvar/PluginMan.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int bufferSizeKB = 1024;
constexpr std::size_t capacity = bufferSizeKB * 1024;
constexpr std::size_t byteHighWater = capacity * 80 / 100;
// Without recipients a key-carrying header is the 20 fixed bytes and the
// 16-byte key check, rounded to 48.
constexpr std::size_t keyHeader = 48;

std::size_t recordSpace(std::size_t frame) { return keyHeader + ((frame + 15) & ~std::size_t{15}); }

// Counts the records the host callbacks receive and notes when the last one
// expected arrived.
struct DeliveryCounter {
    std::mutex lock;
    std::condition_variable arrived;
    std::size_t count = 0;
    std::size_t target = 0;
    Clock::time_point lastArrival;
};
DeliveryCounter counter;

std::int32_t TELVAR_CALLBACK countRecord(INetworkCamera*, const std::uint8_t*, std::uint32_t,
                                         Telvar::ArgWord, Telvar::ArgWord, Telvar::ArgWord,
                                         Telvar::AudioFrameInfo*, Telvar::ArgWord) {
    std::lock_guard<std::mutex> guard(counter.lock);
    if (++counter.count == counter.target) {
        counter.lastArrival = Clock::now();
        counter.arrived.notify_all();
    }
    return 0;
}

std::int32_t TELVAR_CALLBACK countVideo(INetworkCamera* device, const std::uint8_t* data,
                                        std::uint32_t length, Telvar::ArgWord v1,
                                        Telvar::ArgWord v2, Telvar::ArgWord v3,
                                        Telvar::VideoFrameInfo*, Telvar::ArgWord v4,
                                        Telvar::ArgWord) {
    return countRecord(device, data, length, v1, v2, v3, nullptr, v4);
}

// A manager with an engine (1 MiB buffers, no time-out, no recipients) and
// a device object whose callbacks count records.
class BenchEngine {
public:
    BenchEngine() : tooLarge(capacity + 1) {
        manager = Telvar::PluginMan::get_instance();
        manager->EncEngineInit(bufferSizeKB, 0);
        manager->EncSetPublicKeys({});
        Telvar::PluginMan::WrappedKeyList pairs;
        manager->EncGenerateNewAESKey(pairs);
        device.audioClbk = &countRecord;
        device.videoClbk = &countVideo;
    }
    ~BenchEngine() { Telvar::PluginMan::free_instance(); }

    std::int32_t pushAudio(const std::vector<std::uint8_t>& frame) {
        Telvar::AudioFrameInfo info{};
        return Telvar::EncPushAudio(&device, frame.data(),
                                    static_cast<std::uint32_t>(frame.size()), 1, 2, 3, &info, -1,
                                    4);
    }
    std::int32_t pushVideo(const std::vector<std::uint8_t>& frame) {
        Telvar::VideoFrameInfo info{};
        return Telvar::EncPushVideo(&device, frame.data(),
                                    static_cast<std::uint32_t>(frame.size()), 0, 1, 2, &info, 3,
                                    -1, 4);
    }

    void expect(std::size_t records) {
        std::lock_guard<std::mutex> guard(counter.lock);
        counter.count = 0;
        counter.target = records;
    }
    // Waits for the expected records, whose last append woke the worker.
    Clock::time_point awaitRecords() {
        std::unique_lock<std::mutex> guard(counter.lock);
        counter.arrived.wait(guard, [] { return counter.count >= counter.target; });
        return counter.lastArrival;
    }
    // Wakes the worker now, by an append too large to be taken, and waits
    // for the expected records.
    void drain() {
        pushAudio(tooLarge);
        awaitRecords();
    }

private:
    Telvar::PluginMan* manager;
    Telvar::CNetCamera device{nullptr, nullptr, nullptr};
    std::vector<std::uint8_t> tooLarge;
};

// The records that fill a buffer up to its byte high-water mark, plus the
// one whose append crosses it and wakes the worker.
std::size_t recordsPerPass(std::size_t frame) { return byteHighWater / recordSpace(frame) + 1; }

void BM_WorkerPass(benchmark::State& state) {
    const std::vector<std::uint8_t> frame(static_cast<std::size_t>(state.range(0)), 0x5A);
    const std::size_t records = recordsPerPass(frame.size());
    BenchEngine engine;
    for (auto _ : state) {
        engine.expect(records);
        for (std::size_t i = 0; i + 1 < records; ++i) engine.pushAudio(frame);
        const Clock::time_point start = Clock::now();
        engine.pushAudio(frame);
        const Clock::time_point end = engine.awaitRecords();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * records *
                                                      recordSpace(frame.size())));
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_WorkerPass)->Arg(8192)->Arg(65536)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RawEncryptUpdate(benchmark::State& state) {
    const std::size_t frame = static_cast<std::size_t>(state.range(0));
    const std::size_t bytes = recordsPerPass(frame) * recordSpace(frame);
    std::vector<std::uint8_t> in(bytes, 0x5A), out(bytes);
    const std::uint8_t key[32] = {1};
    std::uint8_t counterBlock[16] = {};
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CTR", nullptr);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (EVP_EncryptInit_ex(context, cipher, nullptr, key, counterBlock) != 1) {
        state.SkipWithError("cipher initialisation");
        return;
    }
    for (auto _ : state) {
        int written = 0;
        if (EVP_EncryptUpdate(context, out.data(), &written, in.data(), static_cast<int>(bytes)) !=
            1) {
            state.SkipWithError("cipher pass");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(context);
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RawEncryptUpdate)->Arg(8192)->Arg(65536)->Unit(benchmark::kMicrosecond);

// One media entry per frame, timed over a batch that stays below the
// high-water marks; the worker drains each batch between the timed parts.
template <bool Video>
void BM_Push(benchmark::State& state) {
    const std::vector<std::uint8_t> frame(static_cast<std::size_t>(state.range(0)), 0x5A);
    constexpr std::size_t batch = 64;
    BenchEngine engine;
    for (auto _ : state) {
        engine.expect(batch);
        const Clock::time_point start = Clock::now();
        for (std::size_t i = 0; i < batch; ++i)
            benchmark::DoNotOptimize(Video ? engine.pushVideo(frame) : engine.pushAudio(frame));
        const Clock::time_point end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        engine.drain();
    }
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(batch), benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_Push, true)->Name("BM_PushVideo")->Arg(1024)->Arg(8192)->UseManualTime();
BENCHMARK_TEMPLATE(BM_Push, false)->Name("BM_PushAudio")->Arg(1024)->Arg(8192)->UseManualTime();

// --- sustained streams from several producer threads ----------------------
//
// Producer threads push frames for a device object each as fast as the
// host's flow control lets them: together they keep at most a window of
// records in flight (appended, not yet delivered), given in percent of what
// one buffer holds (by bytes and by slots). A window of 100 % can never make
// the filling buffer refuse an append, but leaves the worker idle while the
// producers refill a buffer to its high-water mark; 150 % keeps it busy, and
// an append is refused only if the worker stalls between its last delivery
// and the next swap. Refusals are counted (full_refusals): a run with any
// shows the worker stalled, and its ratio is then not the engine's capacity. Each
// iteration lasts until the next `batch` records are delivered, so the
// figures are those of the steady stream, without its start or end. The raw
// cipher rate over the same bytes, in calls of one buffer, is measured in the
// same run; so is one producer's rate, beside which the others are given.

constexpr std::size_t videoFrame = 64 * 1024;
constexpr std::size_t audioFrame = 1024;

struct StreamCounters {
    std::atomic<std::int64_t> inFlight{0};
    std::atomic<std::uint64_t> delivered{0};
    std::atomic<std::uint64_t> refused{0};
};
StreamCounters streamCounters;

std::int32_t TELVAR_CALLBACK streamRecord(INetworkCamera*, const std::uint8_t*, std::uint32_t,
                                          Telvar::ArgWord, Telvar::ArgWord, Telvar::ArgWord,
                                          Telvar::AudioFrameInfo*, Telvar::ArgWord) {
    streamCounters.inFlight.fetch_sub(1, std::memory_order_relaxed);
    streamCounters.delivered.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

std::int32_t TELVAR_CALLBACK streamVideoRecord(INetworkCamera* device, const std::uint8_t* data,
                                               std::uint32_t length, Telvar::ArgWord v1,
                                               Telvar::ArgWord v2, Telvar::ArgWord v3,
                                               Telvar::VideoFrameInfo*, Telvar::ArgWord v4,
                                               Telvar::ArgWord) {
    return streamRecord(device, data, length, v1, v2, v3, nullptr, v4);
}

// Takes room for one more record in flight, if the window has it.
bool takeRoom(std::int64_t window) {
    std::int64_t now = streamCounters.inFlight.load(std::memory_order_relaxed);
    while (now < window)
        if (streamCounters.inFlight.compare_exchange_weak(now, now + 1, std::memory_order_relaxed))
            return true;
    return false;
}

using benchsupport::rawSeconds;

// Records per second of one producer, by medium and buffer size.
std::map<std::pair<bool, int>, double> oneProducerRate;

// Args: buffer size in KiB, window in percent of one buffer, producers.
template <bool Video>
void BM_SustainedStream(benchmark::State& state) {
    const int sizeKB = static_cast<int>(state.range(0));
    const auto producerCount = static_cast<std::size_t>(state.range(2));
    const std::size_t frameBytes = Video ? videoFrame : audioFrame;
    const std::uint64_t batch = Video ? 1024 : 65536;
    const std::size_t bufferBytes = static_cast<std::size_t>(sizeKB) * 1024;
    const auto bufferRecords = static_cast<std::int64_t>(
        std::min(bufferBytes / recordSpace(frameBytes), bufferBytes / 5120));
    const std::int64_t window = bufferRecords * state.range(1) / 100;
    const double raw = rawSeconds(batch * frameBytes, bufferBytes);

    Telvar::PluginMan* manager = Telvar::PluginMan::get_instance();
    manager->EncEngineInit(sizeKB, 0);
    manager->EncSetPublicKeys({});
    Telvar::PluginMan::WrappedKeyList pairs;
    manager->EncGenerateNewAESKey(pairs);
    streamCounters.inFlight = 0;
    streamCounters.delivered = 0;
    streamCounters.refused = 0;
    std::vector<std::unique_ptr<Telvar::CNetCamera>> devices;
    std::atomic<bool> stop{false};
    const std::vector<std::uint8_t> frame(frameBytes, 0x5A);
    std::vector<std::thread> producers;
    for (std::size_t index = 0; index < producerCount; ++index) {
        devices.push_back(std::make_unique<Telvar::CNetCamera>(nullptr, nullptr, nullptr));
        Telvar::CNetCamera& device = *devices.back();
        device.videoClbk = &streamVideoRecord;
        device.audioClbk = &streamRecord;
        producers.emplace_back([&] {
            Telvar::VideoFrameInfo videoInfo{};
            Telvar::AudioFrameInfo audioInfo{};
            const auto length = static_cast<std::uint32_t>(frame.size());
            while (!stop.load(std::memory_order_relaxed)) {
                if (!takeRoom(window)) {
                    std::this_thread::yield();
                    continue;
                }
                // The entries the trampolines call, so that refusals show.
                const std::int32_t taken =
                    Video ? Telvar::EncPushVideo(&device, frame.data(), length, 0, 1, 2,
                                                 &videoInfo, 3, -1, 4)
                          : Telvar::EncPushAudio(&device, frame.data(), length, 1, 2, 3,
                                                 &audioInfo, -1, 4);
                if (taken != 0) {
                    streamCounters.refused.fetch_add(1, std::memory_order_relaxed);
                    streamCounters.inFlight.fetch_sub(1, std::memory_order_relaxed);
                }
            }
        });
    }

    const auto deliveredBy = [](std::uint64_t target) {
        while (streamCounters.delivered.load(std::memory_order_relaxed) < target)
            std::this_thread::yield();
        return Clock::now();
    };
    std::uint64_t target = 2 * batch;  // the stream settles first
    Clock::time_point last = deliveredBy(target);
    double streamed = 0;
    for (auto _ : state) {
        target += batch;
        const Clock::time_point now = deliveredBy(target);
        const double seconds = std::chrono::duration<double>(now - last).count();
        state.SetIterationTime(seconds);
        streamed += seconds;
        last = now;
    }
    stop = true;
    for (std::thread& producer : producers) producer.join();
    Telvar::PluginMan::free_instance();

    const double records = static_cast<double>(state.iterations() * batch);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * batch * frameBytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(records));
    state.counters["raw_ratio"] = raw * static_cast<double>(state.iterations()) / streamed;
    const std::uint64_t refused = streamCounters.refused.load();
    state.counters["full_refusals"] = static_cast<double>(refused);
    state.counters["buffer_KiB"] = sizeKB;
    double& one = oneProducerRate[{Video, sizeKB}];
    if (producerCount == 1) one = records / streamed;
    if (one > 0) state.counters["vs_one_producer"] = records / streamed / one;
}
BENCHMARK_TEMPLATE(BM_SustainedStream, true)
    ->Name("BM_SustainedVideo64K")
    ->ArgNames({"KiB", "window_pct", "producers"})
    ->Args({4096, 100, 2})
    ->Args({4096, 150, 2})
    ->Args({8192, 150, 2})
    ->Args({4096, 150, 6})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SustainedStream, false)
    ->Name("BM_SustainedAudio1K")
    ->ArgNames({"KiB", "window_pct", "producers"})
    ->Args({4096, 150, 1})
    ->Args({4096, 150, 2})
    ->Args({4096, 150, 6})
    ->Args({8192, 150, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// --- the append path alone, from several threads --------------------------
//
// Producer threads push 1 KiB audio frames together, in rounds that stay
// below the buffer's high-water marks so that no pass of the worker runs
// while they push; the worker drains each round between the timed parts. A
// round is timed from the first producer's start to the last one's end, as
// the producers see them. What this shows is the cost the appends pay for
// each other, beside one producer measured in the same run.

// Args: producers.
void BM_ConcurrentAppend(benchmark::State& state) {
    constexpr int sizeKB = 64 * 1024;  // 13,107 slots, 10,485 below the mark
    constexpr std::uint64_t framesPerRound = 9600;
    const auto producerCount = static_cast<std::uint64_t>(state.range(0));
    const std::uint64_t share = framesPerRound / producerCount;

    Telvar::PluginMan* manager = Telvar::PluginMan::get_instance();
    manager->EncEngineInit(sizeKB, 0);
    manager->EncSetPublicKeys({});
    Telvar::PluginMan::WrappedKeyList pairs;
    manager->EncGenerateNewAESKey(pairs);
    streamCounters.delivered = 0;
    streamCounters.refused = 0;
    Telvar::CNetCamera device{nullptr, nullptr, nullptr};
    device.audioClbk = &streamRecord;
    const std::vector<std::uint8_t> frame(audioFrame, 0x5A);
    const std::vector<std::uint8_t> tooLarge(static_cast<std::size_t>(sizeKB) * 1024 + 1);

    // Producers start a round when `round` moves on and count themselves
    // out in `finished`.
    std::atomic<std::uint64_t> round{0};
    std::atomic<std::uint64_t> finished{0};
    std::atomic<bool> stop{false};
    // Each producer's start and end of the current round, read once all
    // have counted themselves out.
    std::vector<Clock::time_point> starts(producerCount), ends(producerCount);
    std::vector<std::thread> producers;
    for (std::uint64_t index = 0; index < producerCount; ++index) {
        producers.emplace_back([&, index] {
            Telvar::AudioFrameInfo info{};
            for (std::uint64_t seen = 0;;) {
                while (round.load(std::memory_order_acquire) == seen) {
                    if (stop.load(std::memory_order_relaxed)) return;
                    std::this_thread::yield();
                }
                ++seen;
                starts[index] = Clock::now();
                for (std::uint64_t i = 0; i < share; ++i)
                    if (Telvar::EncPushAudio(&device, frame.data(), audioFrame, 1, 2, 3, &info,
                                             -1, 4) != 0)
                        streamCounters.refused.fetch_add(1, std::memory_order_relaxed);
                ends[index] = Clock::now();
                finished.fetch_add(1, std::memory_order_release);
            }
        });
    }

    std::uint64_t rounds = 0;
    Telvar::AudioFrameInfo info{};
    for (auto _ : state) {
        round.fetch_add(1, std::memory_order_release);
        while (finished.load(std::memory_order_acquire) < (rounds + 1) * producerCount)
            std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(
                                   *std::max_element(ends.begin(), ends.end()) -
                                   *std::min_element(starts.begin(), starts.end()))
                                   .count());
        ++rounds;
        // An append too large to be taken wakes the worker.
        const std::uint64_t expected = rounds * share * producerCount -
                                       streamCounters.refused.load(std::memory_order_relaxed);
        Telvar::EncPushAudio(&device, tooLarge.data(), static_cast<std::uint32_t>(tooLarge.size()),
                             1, 2, 3, &info, -1, 4);
        while (streamCounters.delivered.load(std::memory_order_relaxed) < expected)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    for (std::thread& producer : producers) producer.join();
    Telvar::PluginMan::free_instance();

    const double frames = static_cast<double>(rounds * share * producerCount);
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    const std::uint64_t refused = streamCounters.refused.load();
    state.counters["full_refusals"] = static_cast<double>(refused);
}
BENCHMARK(BM_ConcurrentAppend)
    ->ArgName("producers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(6)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
