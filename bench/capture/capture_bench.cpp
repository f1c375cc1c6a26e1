// Capturing the bundled production from the run tree at the default size and
// rate, as a multiple of real time (wall time, and processor time of every
// thread: the machine's cores are shared), with where the time went; and the
// frame scaler against memcpy of the bytes it writes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "bench/support/memcpy_ratio.h"
#include "platform/ui/message_box.h"
#include "platform/video/yuv_scaler.h"
#include "player/capture/capture_run.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 960;
// A 4:2:0 frame: 1,228,800 luma bytes plus two quarter-size chroma planes, 1,843,200 bytes in all.
constexpr size_t kOutBytes = static_cast<size_t>(kWidth) * kHeight * 3 / 2;

struct Frames {
    Frames() : source(320 * 240), y(kWidth * kHeight), u(kWidth * kHeight / 4), v(u.size()) {
        // A fixed seed gives every run the same 320x240 source; the mask keeps 24 bits per pixel.
        std::mt19937 random(5);
        for (auto& p : source) p = random() & 0xFFFFFF;
        planes.y = y.data();
        planes.u = u.data();
        planes.v = v.data();
        planes.yStride = kWidth;
        planes.uStride = planes.vStride = kWidth / 2;
        planes.width = kWidth;
        planes.height = kHeight;
        from.resize(kOutBytes);
        to.resize(kOutBytes);
    }
    std::vector<uint32_t> source;
    std::vector<uint8_t> y, u, v, from, to;
    YuvPlanes planes;
};

Frames& Data() {
    // Built once on first use and shared, so allocation and filling stay outside the timed loops.
    static Frames frames;
    return frames;
}

void BM_Memcpy(benchmark::State& state) {
    Frames& d = Data();
    for (auto _ : state) {
        // Copies exactly the bytes the scaler writes, as the baseline for its ratio.
        std::memcpy(d.to.data(), d.from.data(), kOutBytes);
        benchmark::DoNotOptimize(d.to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy);

void BM_ScaleToYuv1280x960(benchmark::State& state) {
    Frames& d = Data();
    YuvScaler scaler;
    for (auto _ : state) {
        // Scales 320x240 up four times in each dimension into the three planes.
        scaler.Scale(d.source.data(), 320, 240, d.planes);
        benchmark::DoNotOptimize(d.y.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScaleToYuv1280x960);

void BM_CaptureProduction(benchmark::State& state) {
    const std::string player = CW_PLAYER_DIR;
    const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                      ("capture_bench_" + std::to_string(getpid()) + ".mp4");
    const auto old = std::filesystem::current_path();
    // The capture runs with the player directory as its working directory; the old one is restored
    // after the loop.
    std::filesystem::current_path(player);
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    CaptureTimes times;
    int64_t frames = 0;
    for (auto _ : state) {
        // Each iteration builds fresh options and a fresh run; only the last run's times and frame
        // count are kept.
        CaptureOptions options;
        options.path = out.string();
        CaptureRun run(player + "/CWPlayer", options);
        run.soundLibraryName = player + "/audiodec.so";
        if (run.Run() != CaptureResult::Complete) {
            state.SkipWithError(run.Error().c_str());
            break;
        }
        times = run.Times();
        frames = run.Frames();
    }
    std::filesystem::current_path(old);
    std::filesystem::remove(out);
    // Video seconds come from the default frame rate: 300 frames at 30 frames per second would be
    // 10 s, and a 5 s capture would then report x_realtime 2.
    const double seconds = static_cast<double>(frames) / CaptureOptions().framesPerSecond;
    state.counters["x_realtime"] = seconds / times.total;
    state.counters["x_realtime_cpu"] = seconds / times.processor;
    state.counters["compose_s"] = times.compose;
    state.counters["music_s"] = times.music;
    state.counters["scale_s"] = times.file.scale;
    state.counters["encode_video_s"] = times.file.encodeVideo;
    state.counters["encode_audio_s"] = times.file.encodeAudio;
    // File writing and the finishing step are reported together.
    state.counters["write_s"] = times.file.write + times.finish;
}
// One capture per run, reported in wall time rather than the main thread's processor time.
BENCHMARK(BM_CaptureProduction)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunWithMemcpyRatios(argc, argv,
                               "Scaling a frame, as multiples of memcpy of its bytes:", "BM_Scale");
}
