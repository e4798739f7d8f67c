// One video frame through the device object's trampoline with only the host
// bit set, beside the host's callback called directly and beside a minimal
// hand-written forwarder with the same routing. After the benchmarks the
// program prints trampoline/forwarder and trampoline/direct, measured in
// interleaved bursts of the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

#include "encryption/MediaEntries.h"
#include "pluginhost/CNetCamera.h"
#include "pluginhost/DevInterfWrap.h"

namespace {

using Telvar::ArgWord;
using Telvar::VideoClbk;
using Telvar::VideoFrameInfo;

// Frames handed over per benchmark iteration, so that the loop's own cost
// weighs little beside the calls.
constexpr int framesPerIteration = 16;

// The host's callback only counts.
std::uint64_t framesSeen = 0;
std::int32_t TELVAR_CALLBACK countFrame(INetworkCamera*, const std::uint8_t*, std::uint32_t,
                                        ArgWord, ArgWord, ArgWord, VideoFrameInfo*, ArgWord,
                                        ArgWord) {
    ++framesSeen;
    return 0;
}

// The least a trampoline with these routing rules does: one read of the
// mask, the bypass and host-bit tests and the host's callback, with the
// engine hand-off out of line. Its engine side is never taken here. Like the
// library's trampolines it starts a 64-byte line: where a few bytes of a hot
// path fall costs as much as the routing does.
struct ForwardedDevice {
    std::atomic<std::uint32_t> mask{Telvar::DefaultStreamMask};
    std::atomic<VideoClbk> host{&countFrame};
};

ForwardedDevice* forwarderOf(INetworkCamera* device) {
    return reinterpret_cast<ForwardedDevice*>(device);
}

[[gnu::noinline]] std::int32_t forwardWithEngine(std::uint32_t mask, INetworkCamera* device,
                                                 const std::uint8_t* data, std::uint32_t length,
                                                 ArgWord v1, ArgWord v2, ArgWord v3,
                                                 VideoFrameInfo* info, ArgWord v4,
                                                 ArgWord v5) noexcept {
    const bool bypass =
        data == nullptr || (info->words[Telvar::VideoFlagWord] & Telvar::FrameEncrypted) != 0;
    if (bypass || (mask & Telvar::StreamVideoToHost) != 0)
        if (VideoClbk host = forwarderOf(device)->host.load(std::memory_order_relaxed))
            host(device, data, length, v1, v2, v3, info, v4, v5);
    if (!bypass && Telvar::encEngineInstance.load(std::memory_order_acquire) != nullptr)
        Telvar::EncPushVideo(device, data, length, v1, v2, v3, info, v4, -1, v5);
    return 0;
}

[[gnu::aligned(64)]]
std::int32_t TELVAR_CALLBACK forwardVideo(INetworkCamera* device, const std::uint8_t* data,
                                          std::uint32_t length, ArgWord v1, ArgWord v2,
                                          ArgWord v3, VideoFrameInfo* info, ArgWord v4,
                                          ArgWord v5) noexcept {
    const std::uint32_t mask = forwarderOf(device)->mask.load(std::memory_order_relaxed);
    if ((mask & Telvar::StreamVideoToEngine) != 0)
        return forwardWithEngine(mask, device, data, length, v1, v2, v3, info, v4, v5);
    if (data == nullptr || (mask & Telvar::StreamVideoToHost) != 0 ||
        (info->words[Telvar::VideoFlagWord] & Telvar::FrameEncrypted) != 0)
        if (VideoClbk host = forwarderOf(device)->host.load(std::memory_order_relaxed))
            host(device, data, length, v1, v2, v3, info, v4, v5);
    return 0;
}

// Delivers frames through `callback` as a plug-in's media thread does. Out of
// line and given the pointer at run time, so every call stays indirect.
[[gnu::noinline]] void deliverFrames(VideoClbk callback, INetworkCamera* device, int frames) {
    static const std::uint8_t frame[64] = {};
    VideoFrameInfo info{};
    for (int i = 0; i < frames; ++i) callback(device, frame, sizeof frame, 1, 2, 3, &info, 4, 5);
}

void measure(benchmark::State& state, VideoClbk callback, INetworkCamera* device) {
    framesSeen = 0;
    for (auto _ : state) deliverFrames(callback, device, framesPerIteration);
    // The framework's time is per iteration, that is per framesPerIteration
    // frames; this is the time of one frame.
    state.counters["per_frame"] = benchmark::Counter(
        framesPerIteration,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (framesSeen != static_cast<std::uint64_t>(state.iterations()) * framesPerIteration)
        state.SkipWithError("the host did not receive every frame");
}

// The plug-in's side of "SetVideoClbk": it keeps the trampoline it is given.
VideoClbk registeredTrampoline = nullptr;
void keepTrampoline(VideoClbk trampoline, ArgWord, INetworkCamera*, Telvar::DevHandle) {
    registeredTrampoline = trampoline;
}

// What each loop calls, and the device it passes.
struct Subject {
    VideoClbk callback;
    INetworkCamera* device;
};

// A device object of a model whose plug-in registered its trampoline, with
// the new device's mask (host bits only); a forwarded device; the host alone.
struct Subjects {
    Subjects() {
        table.setDefaults();
        table.SetVideoClbk = &keepTrampoline;
        camera.SetVideoClbk(&countFrame, 0);
        trampoline.callback = registeredTrampoline;
    }
    Telvar::DevInterfWrap table;
    Telvar::CNetCamera camera{&table, nullptr, nullptr};
    ForwardedDevice forwarded;
    Subject trampoline{nullptr, &camera};
    Subject forwarder{&forwardVideo, reinterpret_cast<INetworkCamera*>(&forwarded)};
    Subject direct{&countFrame, nullptr};
};

Subjects& subjects() {
    static Subjects instance;
    return instance;
}

void Trampoline(benchmark::State& state) {
    measure(state, subjects().trampoline.callback, subjects().trampoline.device);
}
BENCHMARK(Trampoline)->Name("Trampoline/frames:16");

void Forwarder(benchmark::State& state) {
    measure(state, subjects().forwarder.callback, subjects().forwarder.device);
}
BENCHMARK(Forwarder)->Name("Forwarder/frames:16");

void Direct(benchmark::State& state) {
    measure(state, subjects().direct.callback, subjects().direct.device);
}
BENCHMARK(Direct)->Name("Direct/frames:16");

// The ratios come from short bursts of the three loops taken in turn, so that
// a change of load on the machine weighs on all three alike; each ratio is
// the median of the rounds' ratios. Each burst follows an untimed one of the
// same loop, and the order turns round by round, so that no loop pays for
// the predictors trained by another.
double nanosecondsPerFrame(const Subject& subject, int frames) {
    deliverFrames(subject.callback, subject.device, frames);
    const auto start = std::chrono::steady_clock::now();
    deliverFrames(subject.callback, subject.device, frames);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / frames;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printInterleavedRatios() {
    constexpr int rounds = 999;
    constexpr int framesPerBurst = 2048;
    const Subjects& s = subjects();
    const Subject* const order[3] = {&s.trampoline, &s.forwarder, &s.direct};
    std::vector<double> times[3], ofForwarder, ofDirect;
    for (int round = 0; round < rounds; ++round) {
        double t[3];
        for (int k = 0; k < 3; ++k) {
            const int i = (round + k) % 3;
            t[i] = nanosecondsPerFrame(*order[i], framesPerBurst);
            times[i].push_back(t[i]);
        }
        ofForwarder.push_back(t[0] / t[1]);
        ofDirect.push_back(t[0] / t[2]);
    }
    std::printf("ns per frame (medians of %d rounds of %d frames each): trampoline %.2f, "
                "forwarder %.2f, direct %.2f\n",
                rounds, framesPerBurst, median(times[0]), median(times[1]), median(times[2]));
    std::printf("trampoline/forwarder: %.3f\n", median(ofForwarder));
    std::printf("trampoline/direct: %.3f\n", median(ofDirect));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printInterleavedRatios();
    return 0;
}
