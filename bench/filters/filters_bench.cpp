// The loops of the three filters (2 x 2 blur, dots, outline), plain and with
// vectors, on a 320 x 240 surface against memcpy of the same bytes (the
// plug-ins' whole renders are in bench/plugins).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/memcpy_ratio.h"
#include "plugins/dots/dots_kernel.h"
#include "plugins/outlines/outlines_kernel.h"
#include "plugins/smoothen/smoothen_kernel.h"
#include "tests/plugins/dots/dots_kernel_frame.h"

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;
// 76,800 pixels × 4 bytes is 307,200 bytes, the figure printed by main.
constexpr size_t kBytes = kPixels * 4;

// input holds 32-bit pixels from a generator with the fixed seed 11, so every run filters the same
// frame. Each kernel overwrites output.
struct Surfaces {
    Surfaces() : input(kPixels), output(kPixels) {
        std::mt19937 random(11);
        for (auto& p : input) p = static_cast<uint32_t>(random());
    }
    std::vector<uint32_t> input, output;
};

// The static is built once, on the first call, so filling it stays outside every timed loop, and
// all kernels share the same input.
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

// One body serves every kernel taking input, output, width and height. Name() gives each
// instantiation a readable registered name.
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
    // The processor is asked at run time. Without AVX2 the run is skipped with an error and the
    // other benchmarks still run.
    if (!SmoothenHasAvx2()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    BM_Kernel<SmoothenAvx2>(state);
}
BENCHMARK(BM_SmoothenAvx2);

// The outline's plain loop reads the plug-in's table of differences.
void BM_OutlinesPlain(benchmark::State& state) {
    // The lambda runs once, on the first call, before timing. Entry a × 256 + b holds |a − b|, so
    // a = 10, b = 250 gives 240, and the table has 65,536 entries.
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(256 * 256);
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                t[a * 256 + b] = static_cast<uint8_t>(a > b ? a - b : b - a);
        return t;
    }();
    Surfaces& d = Data();
    for (auto _ : state) {
        OutlinesPlain(d.input.data(), d.output.data(), kWidth, kHeight, table.data());
        benchmark::DoNotOptimize(d.output.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OutlinesPlain);
BENCHMARK(BM_Kernel<OutlinesSse2>)->Name("BM_OutlinesSse2");

void BM_OutlinesAvx2(benchmark::State& state) {
    if (!OutlinesHasAvx2()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    BM_Kernel<OutlinesAvx2>(state);
}
BENCHMARK(BM_OutlinesAvx2);

// Dots with its default cell size on random pixels: every cell picks the
// largest stamp.
template <void (*Kernel)(const DotsFrame&)>
void BM_Dots(benchmark::State& state) {
    // The comparison is fixed per instantiation, so only the DotsAvx2 one can skip. The plain and
    // SSE2 versions always run.
    if (Kernel == DotsAvx2 && !DotsHasAvx2()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    std::mt19937 random(11);
    // The frame gets its own generator seeded 11, matching Surfaces' seed but separate from it,
    // and it is built before timing starts.
    DotsKernelFrame frame(kWidth, kHeight, 10, 0, 0x000000, 0xFFFFFF, random);
    std::vector<uint32_t> output(kPixels);
    // The frame writes into this local vector, so it must not be used after the function returns.
    frame.frame.output = output.data();
    for (auto _ : state) {
        Kernel(frame.frame);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Dots<DotsPlain>)->Name("BM_DotsPlain");
BENCHMARK(BM_Dots<DotsSse2>)->Name("BM_DotsSse2");
BENCHMARK(BM_Dots<DotsAvx2>)->Name("BM_DotsAvx2");

}  // namespace

int main(int argc, char** argv) {
    // An empty prefix is passed here where the composition bench passes "BM_Blend".
    return RunWithMemcpyRatios(
        argc, argv,
        "Time per 320 x 240 frame as a multiple of memcpy of the same 307,200 bytes:", "");
}
