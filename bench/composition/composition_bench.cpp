// Blend modes against memcpy of the same bytes, and whole frames through the
// composer. Prints each blend as a ratio to memcpy measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/support/memcpy_ratio.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/blend.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"

namespace {

// 320 × 240 surfaces of four bytes a pixel make 307,200 bytes, the figure the heading in main
// prints.
constexpr size_t kBytes = 320 * 240 * 4;

// g and l are filled from a generator with the fixed seed 5, so every run blends the same bytes.
// out only receives results and starts zeroed.
struct Buffers {
    Buffers() : g(kBytes), l(kBytes), out(kBytes) {
        std::mt19937 random(5);
        for (auto& b : g) b = static_cast<uint8_t>(random());
        for (auto& b : l) b = static_cast<uint8_t>(random());
    }
    std::vector<uint8_t> g, l, out;
};

// The function-local static is built on the first call and shared by every benchmark here, so
// filling it is never inside a timed loop.
Buffers& Data() {
    static Buffers buffers;
    return buffers;
}

void BM_Memcpy(benchmark::State& state) {
    Buffers& d = Data();
    for (auto _ : state) {
        // The copy's result is never read, so DoNotOptimize and ClobberMemory keep the compiler
        // from dropping or hoisting it out of the loop.
        std::memcpy(d.out.data(), d.l.data(), kBytes);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    // Iterations × 307,200 bytes gives the library a throughput figure, on the same scale as the
    // blends' figures.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Memcpy);

void BM_Blend(benchmark::State& state) {
    Buffers& d = Data();
    const int mode = static_cast<int>(state.range(0));
    const int opacity = static_cast<int>(state.range(1));
    for (auto _ : state) {
        BlendBytes(d.g.data(), d.l.data(), d.out.data(), kBytes, mode, opacity);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
// ArgsProduct registers every pair, 5 modes × 2 opacities, making ten runs such as BM_Blend/3/128.
BENCHMARK(BM_Blend)->ArgsProduct({{0, 1, 2, 3, 4}, {255, 128}});

void BM_BlendPlain(benchmark::State& state) {
    Buffers& d = Data();
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The opacity is fixed at 128, and no byte count is set, so these runs report time only.
        BlendBytesPlain(d.g.data(), d.l.data(), d.out.data(), kBytes, mode, 128);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
}
// DenseRange(0, 4) registers modes 0 through 4 inclusive, five runs.
BENCHMARK(BM_BlendPlain)->DenseRange(0, 4);

// Four tracks, each an effect that fills its surface, blended in modes 0 to 3.
void FillRender(PluginSettings* s, RenderParams p, uint32_t colour) {
    (void)s;
    // The surface is assumed to hold at least width × height four-byte pixels; 320 × 240 gives
    // 76,800.
    std::fill_n(reinterpret_cast<uint32_t*>(p.outputPixels), p.width * p.height, colour);
}
void NoInit(PluginSettings*, RenderParams) {}
void NoDone(PluginSettings*) {}
// Render ignores the position and returns 1 after each fill.
int32_t Render(PluginSettings* s, RenderParams p) {
    FillRender(s, p, 0x00406080);
    return 1;
}

void BM_RenderAtFourTracks(benchmark::State& state) {
    // plugin, sequence and the effects are locals that the player reaches through pointers, so all
    // of them live until the benchmark returns.
    TPlugin plugin;
    plugin.init = NoInit;
    plugin.done = NoDone;
    plugin.render = Render;
    TSequence sequence;
    for (int i = 0; i < 4; ++i) {
        TTrack* track = sequence.AppendTrack();
        auto* e = new TEffect(track);
        e->plugin = &plugin;
        e->start = 0;
        e->end = 1000;
        e->blendMode = i;
        // Track 0 gets opacity 255 and the other three get 128.
        e->opacity = i == 0 ? 255 : 128;
        e->settings = AllocateSettings(8);
        e->InsertAfter(nullptr);
    }
    TPlayer player;
    player.CreateSurfaces(320, 240);
    player.sequence = &sequence;
    int32_t position = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(player.RenderAt(position));
        // The position wraps through 0 to 999, which stays inside every effect's span of 0 to
        // 1000.
        position = (position + 1) % 1000;
    }
    // kIsRate divides the iteration count by elapsed seconds, giving frames per second.
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderAtFourTracks);

}  // namespace

int main(int argc, char** argv) {
    return RunWithMemcpyRatios(
        argc, argv,
        "Blend time as a multiple of memcpy of the same 307,200 bytes (target <= 3):", "BM_Blend");
}
