// Frames of 3ds scenes through the scene player at 320 x 240, as frames per
// second and as a multiple of a 60 Hz display: a globe (a textured sphere
// of 1,536 faces over a floor), a textured torus of 5,000
// faces and one of 31,460 faces, each with a light and a camera that swings
// around it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "plugins/generic/generic_settings.h"
#include "tests/plugins/plugin_instance.h"
#include "tools/scene/bmp_writer.h"
#include "tools/scene/globe_scene.h"
#include "tools/scene/scene_writer.h"

namespace {

namespace sw = scene_writer;

std::string Checker() {
    const std::string path = "/tmp/generic_bench_checker.bmp";
    WriteBmpFile(path, 64, 64, [](int x, int y) {
        return ((x / 8 + y / 8) % 2 ? 0xE07080u : 0x303880u) ^ static_cast<uint32_t>(x * 3);
    });
    return path;
}

// A textured torus of rings x sides quads seen by a camera that circles it.
sw::Scene TorusScene(int rings, int sides) {
    sw::Scene s;
    s.materials = {{"Checker", 0xFFFFFF, false, Checker(), ""}};
    s.meshes = {sw::Torus("Torus", rings, sides, 30, 12, {0, 0, 0}, "Checker", 8, 2)};
    s.cameras = {sw::Camera{"Camera01", {0, -110, 40}, {0, 0, 0}, 0, 35}};
    s.lights = {sw::Light{"Sun", {50, -60, 50}, 0xFFFFFF}};
    s.lastFrame = 200;
    sw::Node camera{0xB003, "Camera01", false, {}, {}};
    camera.tracks = {sw::Track{0xB020,
                               {{0, {0, -110, 40, 0}},
                                {50, {110, 0, 30, 0}},
                                {100, {0, 110, 50, 0}},
                                {150, {-110, 0, 30, 0}},
                                {200, {0, -110, 40, 0}}}},
                     sw::Track{0xB023, {{0, {60, 0, 0, 0}}}}};
    s.nodes = {camera};
    return s;
}

void BM_Scene(benchmark::State& state, const char* name, const sw::Scene& scene) {
    PluginInstance player("generic.so");
    if (!player.Loaded()) {
        state.SkipWithError("generic.so did not load");
        return;
    }
    const std::string file = std::string("/tmp/generic_bench_") + name + ".3ds";
    sw::Save(file, sw::Write(scene));
    std::snprintf(player.Settings<GenericSettings>()->sceneFile, 256, "%s", file.c_str());
    player.Init();
    int32_t time = 0;
    for (auto _ : state) {
        std::fill(player.output.begin(), player.output.end(), 0);
        benchmark::DoNotOptimize(player.Render(time, 10000));
        time = (time + 37) % 10000;
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["x60Hz"] = benchmark::Counter(frames / 60, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_Scene, globe_1538_faces, "globe", scene_writer::GlobeScene(Checker()))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scene, torus_5000_textured_faces, "torus5000", TorusScene(50, 50))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scene, torus_31460_textured_faces, "torus31460", TorusScene(242, 65))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
