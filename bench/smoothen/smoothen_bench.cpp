// The 2 x 2 blur's loops on a 320 x 240 surface against memcpy of the same
// bytes (the plug-in's whole render is in bench/plugins).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/memcpy_ratio.h"
#include "plugins/smoothen/smoothen_kernel.h"

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
// 76,800 pixels; at four bytes each, kBytes is 307,200.
constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;
constexpr size_t kBytes = kPixels * 4;

struct Surfaces {
    Surfaces() : input(kPixels), output(kPixels) {
        // A fixed seed gives every run the same input.
        std::mt19937 random(11);
        for (auto& p : input) p = static_cast<uint32_t>(random());
    }
    std::vector<uint32_t> input, output;
};

// One pair of surfaces, made on first use and shared by every benchmark here.
Surfaces& Data() {
    static Surfaces surfaces;
    return surfaces;
}

void BM_Memcpy(benchmark::State& state) {
    Surfaces& d = Data();
    for (auto _ : state) {
        std::memcpy(d.output.data(), d.input.data(), kBytes);
        // DoNotOptimize and ClobberMemory keep the work from being dropped as unused.
        benchmark::DoNotOptimize(d.output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Memcpy);

// Instantiated once per kernel; each kernel takes input, output, width and height.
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
    // Skipped with an error instead of running; the ratio reporter leaves runs with errors out.
    if (!SmoothenHasAvx2()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    BM_Kernel<SmoothenAvx2>(state);
}
BENCHMARK(BM_SmoothenAvx2);

}  // namespace

int main(int argc, char** argv) {
    // An empty prefix matches every name, so every benchmark except BM_Memcpy gets a ratio.
    return RunWithMemcpyRatios(
        argc, argv,
        "Time per 320 x 240 frame as a multiple of memcpy of the same 307,200 bytes:", "");
}
