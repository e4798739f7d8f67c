// The engine's capacity under the loads a recorder offers it, beside the raw
// single-thread EVP_EncryptUpdate byte rate measured in the same run:
// - video: producers paced at a fraction of the raw rate, 64 KiB frames with
//   key-carrying headers; refused appends, delivered throughput as a ratio of
//   the raw rate, push-to-delivery latency;
// - audio: 1 KiB frames, which the buffer's slots bound rather than cipher
//   bytes; delivered frames per second of paced producers.
//
// Each case is one run of a fixed length (shortened when TELVAR_BENCH_SMOKE is
// set), so the framework's iteration count is 1 and only the counters matter.
// The engine runs with the default wait period: a pass begins when an append
// crosses a high-water mark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include "TestKeys.h"
#include "RawCipher.h"
#include "encryption/MediaEntries.h"
#include "pluginhost/CNetCamera.h"
#include "telvar/EncryptionFormat.h"
#include "telvar/PluginMan.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t videoFrame = 64 * 1024;
constexpr std::size_t audioFrame = 1024;

bool smoke() { return std::getenv("TELVAR_BENCH_SMOKE") != nullptr; }

std::chrono::duration<double> runLength() {
    return std::chrono::duration<double>(smoke() ? 0.02 : 1.0);
}

std::uint64_t nanosSince(Clock::time_point origin) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - origin).count());
}

// The raw rate in bytes per second: the best of a few runs of EVP_EncryptUpdate
// in calls of 4 MiB, measured once per process.
double rawBytesPerSecond() {
    static const double rate = [] {
        constexpr std::size_t call = 4 << 20;
        const std::size_t total = smoke() ? call * 4 : call * 64;
        const double best = benchsupport::rawSeconds(total, call);
        return best > 0 ? static_cast<double>(total) / best : 0;
    }();
    return rate;
}

// Certificates of up to three recipients, made once per process.
std::vector<std::string> recipients(int count) {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> texts;
        for (int index = 0; index < 3; ++index)
            texts.push_back(enctest::certificatePem(enctest::rsaKey(index),
                                                    "0A0B0C0" + std::to_string(index)));
        return texts;
    }();
    return {all.begin(), all.begin() + count};
}

// What the host callbacks see, on the worker thread alone: the count of
// records and, for video, each record's latency from the push, whose time the
// producer passes in the two values every record keeps (low and high half, so
// that 32-bit argument words hold it too).
struct Deliveries {
    Clock::time_point origin;
    std::atomic<std::uint64_t> count{0};
    std::vector<std::uint32_t> latencyNs;  // reserved before the run
};
Deliveries deliveries;

void noteDelivery(Telvar::ArgWord low, Telvar::ArgWord high) {
    const std::uint64_t pushed =
        (static_cast<std::uint64_t>(high) << 32) | (static_cast<std::uint64_t>(low) & 0xFFFFFFFF);
    const std::uint64_t latency = nanosSince(deliveries.origin) - pushed;
    if (deliveries.latencyNs.size() < deliveries.latencyNs.capacity())
        deliveries.latencyNs.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(
            latency, 0xFFFFFFFF)));
    deliveries.count.fetch_add(1, std::memory_order_relaxed);
}

std::int32_t TELVAR_CALLBACK videoDelivered(INetworkCamera*, const std::uint8_t*, std::uint32_t,
                                            Telvar::ArgWord, Telvar::ArgWord low,
                                            Telvar::ArgWord high, Telvar::VideoFrameInfo*,
                                            Telvar::ArgWord, Telvar::ArgWord) {
    noteDelivery(low, high);
    return 0;
}

std::int32_t TELVAR_CALLBACK audioDelivered(INetworkCamera*, const std::uint8_t*, std::uint32_t,
                                            Telvar::ArgWord, Telvar::ArgWord, Telvar::ArgWord,
                                            Telvar::AudioFrameInfo*, Telvar::ArgWord) {
    deliveries.count.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

struct Load {
    bool video;
    int producers;
    double offeredFrames;  // per second, all producers together
    int recipients;
    int sizeKB;
};

struct Outcome {
    double seconds = 0;
    std::uint64_t pushed = 0;
    std::uint64_t refused = 0;
    std::uint64_t delivered = 0;
    std::vector<std::uint32_t> latencyNs;
};

// Runs `load` for runLength(): each producer pushes for a device object of
// its own, on a schedule of its own (a producer that falls behind
// catches up at once, as a camera's network buffer would), and counts its
// refused appends. Records still buffered at the end are not counted.
Outcome run(const Load& load) {
    Telvar::PluginMan* manager = Telvar::PluginMan::get_instance();
    manager->EncEngineInit(load.sizeKB, 0);
    manager->EncSetPublicKeys(recipients(load.recipients));
    Telvar::PluginMan::WrappedKeyList pairs;
    manager->EncGenerateNewAESKey(pairs);

    const std::chrono::duration<double> length = runLength();
    deliveries.count = 0;
    deliveries.latencyNs.clear();
    deliveries.latencyNs.reserve(
        load.video ? static_cast<std::size_t>(load.offeredFrames * length.count() * 1.1) + 1024
            : 0);
    const std::vector<std::uint8_t> frame(load.video ? videoFrame : audioFrame, 0x5A);
    const auto frameLength = static_cast<std::uint32_t>(frame.size());
    std::vector<std::unique_ptr<Telvar::CNetCamera>> devices;
    for (int index = 0; index < load.producers; ++index) {
        devices.push_back(std::make_unique<Telvar::CNetCamera>(nullptr, nullptr, nullptr));
        devices.back()->videoClbk = &videoDelivered;
        devices.back()->audioClbk = &audioDelivered;
    }
    std::vector<std::uint64_t> pushed(load.producers), refused(load.producers);
    std::atomic<bool> stop{false};

    deliveries.origin = Clock::now();
    const Clock::time_point start = deliveries.origin;
    std::vector<std::thread> producers;
    for (int index = 0; index < load.producers; ++index) {
        producers.emplace_back([&, index] {
            Telvar::CNetCamera& device = *devices[index];
            Telvar::VideoFrameInfo videoInfo{};
            Telvar::AudioFrameInfo audioInfo{};
            const std::chrono::duration<double> interval(load.producers / load.offeredFrames);
            // The producers' schedules interleave.
            Clock::time_point next =
                start + std::chrono::duration_cast<Clock::duration>(interval * index /
                                                                    load.producers);
            std::uint64_t count = 0, lost = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                if (Clock::now() < next) std::this_thread::sleep_until(next);
                next += std::chrono::duration_cast<Clock::duration>(interval);
                const std::uint64_t now = nanosSince(start);
                const auto low = static_cast<Telvar::ArgWord>(now & 0xFFFFFFFF);
                const auto high = static_cast<Telvar::ArgWord>(now >> 32);
                const std::int32_t taken =
                    load.video ? Telvar::EncPushVideo(&device, frame.data(), frameLength, 0, low,
                                                      high, &videoInfo, 3, -1, 4)
                               : Telvar::EncPushAudio(&device, frame.data(), frameLength, low,
                                                      high, 3, &audioInfo, -1, 4);
                ++count;
                if (taken != 0) ++lost;
            }
            pushed[index] = count;
            refused[index] = lost;
        });
    }
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(length));
    stop = true;
    Outcome outcome;
    outcome.delivered = deliveries.count.load();
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (std::thread& producer : producers) producer.join();
    Telvar::PluginMan::free_instance();  // the worker is joined: its samples are ours
    for (int index = 0; index < load.producers; ++index) {
        outcome.pushed += pushed[index];
        outcome.refused += refused[index];
    }
    outcome.latencyNs = std::move(deliveries.latencyNs);
    return outcome;
}

double percentileMicros(std::vector<std::uint32_t>& samples, double fraction) {
    if (samples.empty()) return 0;
    const auto at = samples.begin() + static_cast<std::ptrdiff_t>(
                                          fraction * static_cast<double>(samples.size() - 1));
    std::nth_element(samples.begin(), at, samples.end());
    return *at / 1000.0;
}

// A refused append is the engine's flow control at work (the filling buffer
// had no room), not a failure of the run: the share of appends refused is the
// figure a buffer size is judged by.
void report(benchmark::State& state, const Outcome& outcome) {
    state.SetIterationTime(outcome.seconds);
    state.counters["pushed"] = static_cast<double>(outcome.pushed);
    state.counters["full_refusals"] = static_cast<double>(outcome.refused);
    state.counters["refused_pct"] =
        outcome.pushed != 0 ? 100.0 * static_cast<double>(outcome.refused) / outcome.pushed : 0;
}

// Args: producers, offered rate in percent of the raw rate, recipients,
// buffer size in KiB.
void BM_PacedVideo64K(benchmark::State& state) {
    const double raw = rawBytesPerSecond();
    const double offered = raw * static_cast<double>(state.range(1)) / 100;
    const Load load{true, static_cast<int>(state.range(0)), offered / videoFrame,
                    static_cast<int>(state.range(2)), static_cast<int>(state.range(3))};
    for (auto _ : state) {
        Outcome outcome = run(load);
        report(state, outcome);
        state.counters["delivered_ratio"] =
            static_cast<double>(outcome.delivered * videoFrame) / outcome.seconds / raw;
        state.counters["p50_us"] = percentileMicros(outcome.latencyNs, 0.50);
        state.counters["p99_us"] = percentileMicros(outcome.latencyNs, 0.99);
    }
    state.counters["offered_ratio"] = static_cast<double>(state.range(1)) / 100;
    state.counters["header"] = static_cast<double>(Telvar::EncFormat::keyHeaderLength(
        Telvar::EncFormat::keyPackageLength(static_cast<std::size_t>(state.range(2)))));
    state.counters["raw_GBps"] = raw / 1e9;
}
BENCHMARK(BM_PacedVideo64K)
    ->ArgNames({"producers", "offered_pct", "recipients", "KiB"})
    ->ArgsProduct({{2, 6}, {30, 50, 70, 90}, {1, 3}, {4096, 8192}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Args: producers, offered thousands of frames per second. One recipient,
// 4 MiB buffers (819 slots). The saturated streams, under the host's flow
// control, are in encryption_bench.
void BM_PacedAudio1K(benchmark::State& state) {
    const Load load{false, static_cast<int>(state.range(0)),
                    static_cast<double>(state.range(1)) * 1000, 1, 4096};
    for (auto _ : state) {
        const Outcome outcome = run(load);
        report(state, outcome);
        state.counters["delivered_fps"] =
            static_cast<double>(outcome.delivered) / outcome.seconds;
    }
}
BENCHMARK(BM_PacedAudio1K)
    ->ArgNames({"producers", "offered_kfps"})
    ->ArgsProduct({{1, 2, 6}, {250, 1000}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
