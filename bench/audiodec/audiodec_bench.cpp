// Decoding speed of the music library as a multiple of real time, on a
// 192 kbit/s joint-stereo Layer III file of music-like content, through the
// library's three exports.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "audiodec/audiodec.h"
#include "audiodec/stream_scan.h"

namespace {

struct Library {
    audiodec::InitMpegPlayerProc init = nullptr;
    audiodec::WriteSoundProc write = nullptr;
    audiodec::CleanUpSoundProc cleanUp = nullptr;
    Library() {
        // RTLD_NOW resolves every symbol at load, so an unresolved dependency makes dlopen fail
        // here; if it does, all three pointers stay null.
        void* h = dlopen(AUDIODEC_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!h) return;
        init =
            reinterpret_cast<audiodec::InitMpegPlayerProc>(dlsym(h, audiodec::kInitMpegPlayerName));
        write = reinterpret_cast<audiodec::WriteSoundProc>(dlsym(h, audiodec::kWriteSoundName));
        cleanUp =
            reinterpret_cast<audiodec::CleanUpSoundProc>(dlsym(h, audiodec::kCleanUpSoundName));
    }
};

// Sample pairs in the file, counted by walking its frame headers.
size_t CountPairs(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
    size_t pairs = 0;
    size_t pos = 0;
    audiodec::FrameInfo frame;
    // Frames are taken back to back from offset 0 with no tag skip or resync, so the walk stops at
    // the first header that does not parse.
    while (pos + 4 <= bytes.size() &&
           audiodec::ParseFrameHeader(audiodec::HeaderWord(&bytes[pos]), &frame)) {
        pos += static_cast<size_t>(frame.FrameBytes());
        pairs += static_cast<size_t>(frame.pairs);
    }
    return pairs;
}

void BM_DecodeLayer3JointStereo192(benchmark::State& state) {
    // Static, so the library is loaded once per process and never closed.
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
        // Re-initialising each iteration restarts from the file's start, so every iteration
        // decodes the whole stream.
        lib.init(MUSIC_STREAM, 44100);
        // Each write asks for 32,768 bytes, 8,192 pairs of 4 bytes; the loop stops once the
        // requests cover pairs * 4 bytes, the whole stream at 44,100 Hz.
        for (size_t done = 0; done < pairs * 4; done += buffer.size())
            lib.write(buffer.data(), 32768, 1);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    lib.cleanUp();
    const double audioSeconds = static_cast<double>(pairs) / 44100.0;
    // kIsIterationInvariantRate multiplies by iterations and divides by elapsed time: a 10-second
    // stream taking 0.1 s per iteration gives 100.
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
        // The same number of 32 KiB chunks the decode loop requests; a missing file gives zero
        // pairs and an empty loop.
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
