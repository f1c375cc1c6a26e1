// The 2 x 2 blur on a 320 x 240 surface against memcpy of the same bytes (its
// loops alone and through the plug-in), and whole frames of the dots and
// outline filters through their libraries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/memcpy_ratio.h"
#include "platform/surface/dc.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"
#include "plugins/smoothen/smoothen_kernel.h"

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;
constexpr size_t kBytes = kPixels * 4;

struct Surfaces {
    Surfaces() : input(kPixels), output(kPixels) {
        std::mt19937 random(11);
        for (auto& p : input) p = static_cast<uint32_t>(random());
    }
    std::vector<uint32_t> input, output;
};

Surfaces& Data() {
    static Surfaces surfaces;
    return surfaces;
}

void BM_Memcpy(benchmark::State& state) {
    Surfaces& d = Data();
    for (auto _ : state) {
        std::memcpy(d.output.data(), d.input.data(), kBytes);
        benchmark::DoNotOptimize(d.output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Memcpy);

template <void (*Kernel)(const uint32_t*, uint32_t*, size_t, size_t)>
void BM_Kernel(benchmark::State& state) {
    Surfaces& d = Data();
    for (auto _ : state) {
        Kernel(d.input.data(), d.output.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(d.output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Kernel<SmoothenPlain>)->Name("BM_SmoothenPlain");
BENCHMARK(BM_Kernel<SmoothenSse2>)->Name("BM_SmoothenSse2");

void BM_SmoothenAvx2(benchmark::State& state) {
    if (!SmoothenHasAvx2()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    BM_Kernel<SmoothenAvx2>(state);
}
BENCHMARK(BM_SmoothenAvx2);

// One instance of a real plug-in library with its defaults, rendering
// 320 x 240 frames.
class Instance {
public:
    explicit Instance(const char* library) {
        plugin_.path = std::string(PLUGIN_DIR) + library;
        if (plugin_.Load(LoadImage, ImageFilter) != 1) return;
        settings_ = AllocateSettings(plugin_.info.settingsSize);
        plugin_.newdata(settings_);
        RenderParams p{};
        p.width = kWidth;
        p.height = kHeight;
        p.format = 2;
        plugin_.init(settings_, p);
        ready_ = true;
    }
    ~Instance() {
        if (ready_) plugin_.done(settings_);
        FreeSettings(settings_);
    }
    bool Ready() const { return ready_; }
    int32_t Render(int32_t time) {
        Surfaces& d = Data();
        Dc in{d.input.data(), kWidth, kHeight}, out{d.output.data(), kWidth, kHeight};
        RenderParams p{};
        p.width = kWidth;
        p.height = kHeight;
        p.format = 2;
        p.inputPixels = reinterpret_cast<intptr_t>(d.input.data());
        p.inputDc = reinterpret_cast<intptr_t>(&in);
        p.outputPixels = reinterpret_cast<intptr_t>(d.output.data());
        p.outputDc = reinterpret_cast<intptr_t>(&out);
        p.time = p.time2 = time;
        p.duration = p.duration2 = 1000;
        p.result = reinterpret_cast<intptr_t>(&result_);
        return plugin_.render(settings_, p);
    }

private:
    TPlugin plugin_;
    PluginSettings* settings_ = nullptr;
    RenderResult result_{};
    bool ready_ = false;
};

void BM_Plugin(benchmark::State& state, const char* library) {
    Instance instance(library);
    if (!instance.Ready()) {
        state.SkipWithError("plug-in library not loaded");
        return;
    }
    int32_t time = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(instance.Render(time));
        benchmark::ClobberMemory();
        time = (time + 1) % 1000;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Plugin, smoothen, "smoothen.so");
BENCHMARK_CAPTURE(BM_Plugin, dots, "dots.so");
BENCHMARK_CAPTURE(BM_Plugin, outlines, "outlines.so");

}  // namespace

int main(int argc, char** argv) {
    return RunWithMemcpyRatios(
        argc, argv,
        "Time per 320 x 240 frame as a multiple of memcpy of the same 307,200 bytes:", "");
}
