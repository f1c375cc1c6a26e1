// Frames of a 3ds scene through the 3ds player at 320 x 240: a textured
// sphere of 1,536 faces over a flat floor, two lights and a moving camera.
// Reported as frames per second and as a ratio to a 70 Hz display, next to
// a memcpy of one frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/surface/dc.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"
#include "plugins/generic/generic_settings.h"
#include "tools/scene/scene_writer.h"

namespace {

namespace sw = scene_writer;
constexpr int32_t kWidth = 320, kHeight = 240;

// A 4 x 4 checker as a 24-bit BMP.
void WriteChecker(const std::string& path) {
    std::vector<uint8_t> b = {'B', 'M', 102, 0, 0, 0, 0, 0, 0, 0,  54, 0, 0, 0, 40, 0,  0, 0, 4,
                              0,   0,   0,   4, 0, 0, 0, 1, 0, 24, 0,  0, 0, 0, 0,  48, 0, 0, 0};
    b.resize(54, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t v = (x + y) % 2 ? 0xE0 : 0x30;
            b.push_back(v), b.push_back(static_cast<uint8_t>(v / 2)), b.push_back(0x80);
        }
    sw::Save(path, b);
}

// A textured sphere turning over a floor, seen by a camera that swings around
// it, lit by two lights.
sw::Scene GlobeScene(const std::string& texture) {
    sw::Scene s;
    s.materials = {{"Globe", 0xFFFFFF, false, texture, ""}, {"Floor", 0x4060A0, false, "", ""}};
    sw::Mesh sphere;
    sphere.name = "Sphere";
    sphere.material = "Globe";
    constexpr int kLong = 48, kLat = 16;
    for (int i = 0; i <= kLat; ++i) {
        const float theta = static_cast<float>(M_PI) * static_cast<float>(i) / kLat;
        for (int j = 0; j <= kLong; ++j) {
            const float phi = 2 * static_cast<float>(M_PI) * static_cast<float>(j) / kLong;
            sphere.vertices.push_back({30 * std::sin(theta) * std::cos(phi),
                                       30 * std::sin(theta) * std::sin(phi), 30 * std::cos(theta)});
            sphere.uv.push_back(
                {static_cast<float>(j) / kLong * 4, static_cast<float>(i) / kLat * 2});
        }
    }
    for (int i = 0; i < kLat; ++i)
        for (int j = 0; j < kLong; ++j) {
            const auto a = static_cast<uint16_t>(i * (kLong + 1) + j),
                       b = static_cast<uint16_t>(a + 1);
            const auto c = static_cast<uint16_t>(a + kLong + 1), d = static_cast<uint16_t>(c + 1);
            sphere.faces.push_back({a, c, b});
            sphere.faces.push_back({b, c, d});
        }
    sw::Mesh floor = sw::Quad("Floor", 0, 200, "Floor");
    for (auto& v : floor.vertices) std::swap(v[1], v[2]), v[2] = -40;
    s.meshes = {sphere, floor};
    s.cameras = {sw::Camera{"Camera01", {0, -120, 30}, {0, 0, 0}, 0, 35}};
    s.lights = {sw::Light{"Sun", {60, -60, 60}, 0xFFFFFF},
                sw::Light{"Fill", {-50, -40, 20}, 0xFFFFFF}};
    s.lastFrame = 200;
    sw::Node camera{0xB003, "Camera01", false, {}, {}};
    camera.tracks = {
        sw::Track{0xB020,
                  {{0, {0, -120, 30, 0}}, {100, {90, -90, 40, 0}}, {200, {0, -120, 30, 0}}}},
        sw::Track{0xB023, {{0, {60, 0, 0, 0}}}}};
    sw::Node turn{0xB002, "Sphere", false, {}, {}};
    turn.tracks = {
        sw::Track{0xB021, {{0, {0, 0, 0, 1}}, {100, {3, 0, 0, 1}}, {200, {3, 0, 0, 1}}}}};
    s.nodes = {camera, turn};
    return s;
}

class Player {
public:
    Player() : pixels_(static_cast<size_t>(kWidth) * kHeight, 0) {
        const std::string dir = "/tmp/generic_bench_";
        WriteChecker(dir + "checker.bmp");
        sw::Save(dir + "scene.3ds", sw::Write(GlobeScene(dir + "checker.bmp")));
        plugin_.path = std::string(PLUGIN_DIR) + "generic.so";
        if (plugin_.Load(LoadImage, ImageFilter) != 1) return;
        settings_ = AllocateSettings(plugin_.info.settingsSize);
        plugin_.newdata(settings_);
        std::snprintf(reinterpret_cast<GenericSettings*>(settings_)->sceneFile, 256, "%s",
                      (dir + "scene.3ds").c_str());
        plugin_.init(settings_, Params(0));
    }
    ~Player() {
        if (!settings_) return;
        plugin_.done(settings_);
        FreeSettings(settings_);
    }
    bool Ready() const { return settings_ != nullptr; }
    int32_t Frame(int32_t time) { return plugin_.render(settings_, Params(time)); }
    std::vector<uint32_t>& Pixels() { return pixels_; }

private:
    RenderParams Params(int32_t time) {
        RenderParams p{};
        p.width = kWidth;
        p.height = kHeight;
        p.format = 2;
        dc_ = {pixels_.data(), kWidth, kHeight};
        p.outputPixels = reinterpret_cast<intptr_t>(pixels_.data());
        p.outputDc = reinterpret_cast<intptr_t>(&dc_);
        p.time = p.time2 = time;
        p.duration = p.duration2 = 10000;
        return p;
    }
    TPlugin plugin_;
    PluginSettings* settings_ = nullptr;
    std::vector<uint32_t> pixels_;
    Dc dc_;
};

void BM_FrameMemcpy(benchmark::State& state) {
    std::vector<uint32_t> a(static_cast<size_t>(kWidth) * kHeight, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameMemcpy);

void BM_SceneFrame(benchmark::State& state) {
    Player player;
    if (!player.Ready()) {
        state.SkipWithError("generic.so did not load");
        return;
    }
    int32_t time = 0;
    for (auto _ : state) {
        std::fill(player.Pixels().begin(), player.Pixels().end(), 0);
        benchmark::DoNotOptimize(player.Frame(time));
        time = (time + 37) % 10000;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x70Hz"] = benchmark::Counter(static_cast<double>(state.iterations()) / 70.0,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
