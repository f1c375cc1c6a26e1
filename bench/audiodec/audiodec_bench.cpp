// Decoding speed of the music library as a multiple of real time, on a
// 192 kbit/s joint-stereo Layer III file of music-like content, through the
// library's three exports.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using InitFn = int (*)(const char*, int);
using WriteFn = int (*)(char*, int, int);
using CleanFn = int (*)();

struct Library {
    InitFn init = nullptr;
    WriteFn write = nullptr;
    CleanFn cleanUp = nullptr;
    Library() {
        void* h = dlopen(AUDIODEC_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!h) return;
        init = reinterpret_cast<InitFn>(dlsym(h, "InitMpegPlayer"));
        write = reinterpret_cast<WriteFn>(dlsym(h, "WriteSound"));
        cleanUp = reinterpret_cast<CleanFn>(dlsym(h, "CleanUpSound"));
    }
};

// Sample pairs in the file: frames of 1,152 pairs, counted by walking the
// (constant bit rate) headers.
size_t CountPairs(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
    static const int kBitrates[15] = {0,   32,  40,  48,  56,  64,  80, 96,
                                      112, 128, 160, 192, 224, 256, 320};
    size_t pairs = 0;
    size_t pos = 0;
    while (pos + 4 <= bytes.size() && bytes[pos] == 0xFF && (bytes[pos + 1] & 0xFE) == 0xFA) {
        const int index = bytes[pos + 2] >> 4;
        if (index == 0 || index == 15 || (bytes[pos + 2] & 0x0C) != 0) break;  // 44.1 kHz only
        pos += static_cast<size_t>(144000 * kBitrates[index] / 44100 + ((bytes[pos + 2] >> 1) & 1));
        pairs += 1152;
    }
    return pairs;
}

void BM_DecodeLayer3JointStereo192(benchmark::State& state) {
    static Library lib;
    if (!lib.init || !lib.write) {
        state.SkipWithError("audiodec.so not loaded");
        return;
    }
    const size_t pairs = CountPairs(MUSIC_STREAM);
    if (pairs == 0) {
        state.SkipWithError("benchmark stream missing");
        return;
    }
    std::vector<char> buffer(32768);
    for (auto _ : state) {
        lib.init(MUSIC_STREAM, 44100);
        for (size_t done = 0; done < pairs * 4; done += buffer.size())
            lib.write(buffer.data(), 32768, 1);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    lib.cleanUp();
    const double audioSeconds = static_cast<double>(pairs) / 44100.0;
    state.counters["x_realtime"] =
        benchmark::Counter(audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["audio_s"] = audioSeconds;
}
BENCHMARK(BM_DecodeLayer3JointStereo192)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Reference point: copying the same amount of PCM.
void BM_MemcpyOutput(benchmark::State& state) {
    const size_t pairs = CountPairs(MUSIC_STREAM);
    std::vector<char> src(32768, 1), dst(32768);
    for (auto _ : state) {
        for (size_t done = 0; done < pairs * 4; done += 32768)
            std::memcpy(dst.data(), src.data(), 32768);
        benchmark::ClobberMemory();
    }
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(pairs) / 44100.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MemcpyOutput)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
