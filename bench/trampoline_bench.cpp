// One video frame through the device object's trampoline with only the host
// bit set, beside the host's callback called directly and beside a minimal
// hand-written forwarder with the same routing. After the run the program
// prints trampoline/forwarder and trampoline/direct, from the medians when
// --benchmark_repetitions is given.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>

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
// engine hand-off out of line. Its engine side is never taken here.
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

// Delivers frames through `callback` as a plug-in's media thread does; the
// pointer is hidden from the optimiser so that every call stays indirect.
void deliverFrames(benchmark::State& state, VideoClbk callback, INetworkCamera* device) {
    static const std::uint8_t frame[64] = {};
    VideoFrameInfo info{};
    benchmark::DoNotOptimize(callback);
    benchmark::DoNotOptimize(device);
    framesSeen = 0;
    for (auto _ : state)
        for (int i = 0; i < framesPerIteration; ++i)
            callback(device, frame, sizeof frame, 1, 2, 3, &info, 4, 5);
    benchmark::DoNotOptimize(framesSeen);
    state.SetItemsProcessed(state.iterations() * framesPerIteration);
    if (framesSeen != static_cast<std::uint64_t>(state.iterations()) * framesPerIteration)
        state.SkipWithError("the host did not receive every frame");
}

// The plug-in's side of "SetVideoClbk": it keeps the trampoline it is given.
VideoClbk registeredTrampoline = nullptr;
void keepTrampoline(VideoClbk trampoline, ArgWord, INetworkCamera*, Telvar::DevHandle) {
    registeredTrampoline = trampoline;
}

void Trampoline(benchmark::State& state) {
    Telvar::DevInterfWrap table;
    table.setDefaults();
    table.SetVideoClbk = &keepTrampoline;
    Telvar::CNetCamera camera(&table, nullptr, nullptr);
    camera.SetVideoClbk(&countFrame, 0);  // the new device's mask: host bits only
    deliverFrames(state, registeredTrampoline, &camera);
}
BENCHMARK(Trampoline);

void Forwarder(benchmark::State& state) {
    ForwardedDevice forwarder;
    deliverFrames(state, &forwardVideo, reinterpret_cast<INetworkCamera*>(&forwarder));
}
BENCHMARK(Forwarder);

void Direct(benchmark::State& state) { deliverFrames(state, &countFrame, nullptr); }
BENCHMARK(Direct);

// Keeps each benchmark's time per frame: the median when repetitions give
// one, the run's own otherwise.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians[name] = run.GetAdjustedRealTime();
            } else {
                singles[name] = run.GetAdjustedRealTime();
            }
        }
    }
    double time(const std::string& name) const {
        const auto median = medians.find(name);
        if (median != medians.end()) return median->second;
        const auto single = singles.find(name);
        return single != singles.end() ? single->second : 0.0;
    }

private:
    std::map<std::string, double> medians;
    std::map<std::string, double> singles;
};

void printRatio(const RatioReporter& reporter, const char* of, const char* against) {
    const double numerator = reporter.time(of);
    const double denominator = reporter.time(against);
    if (numerator > 0 && denominator > 0)
        std::printf("%s/%s: %.3f\n", of, against, numerator / denominator);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatio(reporter, "Trampoline", "Forwarder");
    printRatio(reporter, "Trampoline", "Direct");
    return 0;
}
