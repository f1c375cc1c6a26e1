// Every plug-in's render of one 320 x 240 frame, through its library, as a
// multiple of memcpy of one such surface (307,200 bytes) in the same run.
// Each plug-in has the settings it shows in a production: its defaults, with
// a picture where it needs one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "bench/support/memcpy_ratio.h"
#include "plugins/generic/generic_settings.h"
#include "plugins/panorama/panorama_settings.h"
#include "plugins/sprites/sprites_settings.h"
#include "plugins/static/static_settings.h"
#include "tests/plugins/plugin_instance.h"
#include "tools/scene/bmp_writer.h"
#include "tools/scene/globe_scene.h"

namespace {

// 320 × 240 × 4 = 307,200 bytes, one surface.
constexpr size_t kBytes = 320 * 240 * 4;

// Bits 16–23 take x × 7, bits 8–15 take y, and bits 0–7 take x XOR y, each masked to 8 bits. For x
// = 40, y = 3 these are 24, 3 and 43. Each call rewrites the file under /tmp.
std::string Picture(const char* name, int width, int height) {
    const std::string path = std::string("/tmp/plugins_bench_") + name + ".bmp";
    WriteBmpFile(path, width, height, [](int x, int y) {
        return static_cast<uint32_t>((x * 7) & 0xFF) << 16 | static_cast<uint32_t>(y & 0xFF) << 8 |
               static_cast<uint32_t>((x ^ y) & 0xFF);
    });
    return path;
}

void BM_Memcpy(benchmark::State& state) {
    // A static.so instance lends its input and output surfaces, so the copy moves exactly one
    // plug-in surface, 307,200 bytes.
    PluginInstance surfaces("static.so");
    std::mt19937 random(11);
    for (auto& p : surfaces.input) p = static_cast<uint32_t>(random());
    for (auto _ : state) {
        std::memcpy(surfaces.output.data(), surfaces.input.data(), kBytes);
        benchmark::DoNotOptimize(surfaces.output.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy);

// Frames of one instance, set up by setup between loading and init; time
// runs through the effect's length.
void BM_Render(benchmark::State& state, const char* library,
               const std::function<void(PluginInstance&)>& setup) {
    // Each registered run loads its own instance. A library that fails to load skips only that
    // run.
    PluginInstance instance(library);
    if (!instance.Loaded()) {
        state.SkipWithError("plug-in library not loaded");
        return;
    }
    // Sources of noise, as a frame with every colour would be.
    std::mt19937 random(11);
    // input, sourceA and sourceB are all filled from one generator seeded 11, so each plug-in
    // reads identical data on every run.
    for (auto* surface : {&instance.input, &instance.sourceA, &instance.sourceB})
        for (auto& p : *surface) p = static_cast<uint32_t>(random());
    // A nullptr capture makes an empty std::function, hence the check. Setup runs before Init, so
    // Init sees the settings it writes.
    if (setup) setup(instance);
    instance.Init();
    int32_t time = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(instance.Render(time, 1000));
        benchmark::ClobberMemory();
        // 7 and 1000 share no factor, so 1000 frames visit every time from 0 to 999. After 994
        // comes 1.
        time = (time + 7) % 1000;
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_Render, static_colour, "static.so", nullptr);
BENCHMARK_CAPTURE(BM_Render, static_picture, "static.so", [](PluginInstance& p) {
    auto* s = p.Settings<StaticSettings>();
    // snprintf is bounded by the field's size and always ends it with a terminator; usePicture
    // then selects it.
    std::snprintf(s->pictureFile, sizeof s->pictureFile, "%s", Picture("still", 320, 240).c_str());
    s->usePicture = 1;
});
BENCHMARK_CAPTURE(BM_Render, slidewipe, "slidewipe.so", nullptr);
BENCHMARK_CAPTURE(BM_Render, rampwipe, "rampwipe.so", nullptr);
BENCHMARK_CAPTURE(BM_Render, sprites, "sprites.so", [](PluginInstance& p) {
    auto* s = p.Settings<SpritesSettings>();
    const std::string picture = Picture("sprite", 320, 240);
    // All four sprite slots use the same picture with two keys each. shift moves only the second
    // key's first value, for example i = 3 gives 240.
    for (int i = 0; i < 4; ++i) {
        std::snprintf(s->spriteFile[i], sizeof s->spriteFile[i], "%s", picture.c_str());
        s->keyCount[i] = 2;
        const auto shift = static_cast<int16_t>(20 * i);
        s->keys[i][0] = {0, {170, 300, 300, 170}, {130, 130, 230, 230}, 0};
        s->keys[i][1] = {100, {int16_t(180 + shift), 310, 290, 160}, {140, 120, 220, 235}, 0};
    }
});
BENCHMARK_CAPTURE(BM_Render, panorama, "panorama.so", [](PluginInstance& p) {
    auto* s = p.Settings<PanoramaSettings>();
    // The picture is 640 wide, twice the surface width.
    std::snprintf(s->pictureFile, sizeof s->pictureFile, "%s", Picture("wide", 640, 240).c_str());
});
BENCHMARK_CAPTURE(BM_Render, dots, "dots.so", nullptr);
BENCHMARK_CAPTURE(BM_Render, outlines, "outlines.so", nullptr);
BENCHMARK_CAPTURE(BM_Render, smoothen, "smoothen.so", nullptr);
// The globe scene, textured with a 64 × 64 picture, is written to /tmp, and its path is copied
// into sceneFile, bounded at 256 bytes.
BENCHMARK_CAPTURE(BM_Render, generic_production, "generic.so", [](PluginInstance& p) {
    const std::string scene = "/tmp/plugins_bench_scene.3ds";
    scene_writer::Save(scene,
                       scene_writer::Write(scene_writer::GlobeScene(Picture("globe", 64, 64))));
    std::snprintf(p.Settings<GenericSettings>()->sceneFile, 256, "%s", scene.c_str());
});

}  // namespace

int main(int argc, char** argv) {
    // "BM_Render/" is passed here where the composition bench passes "BM_Blend".
    return RunWithMemcpyRatios(
        argc, argv,
        "Render of one 320 x 240 frame as a multiple of memcpy of 307,200 bytes:", "BM_Render/");
}
