// The 3ds player's stored settings, as a sequence file may hold them: the
// record is filled with the input and driven through init, render and done.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// Built once by the static in the fuzz function: load failure aborts, since no input could run
// without the plug-in; the scene file goes to TMPDIR, or /tmp if unset.
struct Fixture {
    Fixture() {
        plugin.path = std::string(PLUGIN_DIR) + "generic.so";
        if (plugin.Load(LoadImage, ImageFilter) != 1) {
            std::fprintf(stderr, "cannot load %s: %s\n", plugin.path.c_str(),
                         plugin.errorText.c_str());
            std::abort();
        }
        const char* tmp = std::getenv("TMPDIR");
        scenePath = std::string(tmp ? tmp : "/tmp") + "/generic_settings_fuzz.3ds";
        scene_writer::Scene s = scene_writer::Sample("x_missing_texture.bmp");
        s.meshes.push_back(scene_writer::Quad("Near", -9.5f, 3));
        scene_writer::Save(scenePath, scene_writer::Write(s));
    }
    TPlugin plugin;
    std::string scenePath;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    TPlugin& plugin = fixture.plugin;
    PluginSettings* settings = AllocateSettings(plugin.info.settingsSize);
    // At most sizeof(GenericSettings) input bytes are copied; a shorter input leaves the rest as
    // AllocateSettings made it.
    std::memcpy(settings, data, std::min<size_t>(size, sizeof(GenericSettings)));
    auto* s = reinterpret_cast<GenericSettings*>(settings);
    // The first byte decides whether the scene slot names the real scene.
    if (size > 0 && (data[0] & 1))
        std::snprintf(s->sceneFile, sizeof s->sceneFile, "%s", fixture.scenePath.c_str());
    // One small surface serves as both input and output, keeping each run cheap.
    constexpr int kW = 24, kH = 16;
    std::vector<uint32_t> pixels(kW * kH, 0);
    Dc dc{pixels.data(), kW, kH};
    RenderParams p{};
    p.width = kW;
    p.height = kH;
    p.format = 2;
    p.inputPixels = p.outputPixels = reinterpret_cast<intptr_t>(pixels.data());
    p.inputDc = p.outputDc = reinterpret_cast<intptr_t>(&dc);
    RenderResult result{};
    p.result = reinterpret_cast<intptr_t>(&result);
    plugin.init(settings, p);
    // Pairs of time and duration: inside, at and past the end, zero and negative duration,
    // negative time.
    const int32_t times[][2] = {{0, 100}, {50, 100}, {100, 100}, {250, 100},
                                {5, 0},   {5, -10},  {-7, 30}};
    for (const auto& t : times) {
        p.time = p.time2 = t[0];
        p.duration = p.duration2 = t[1];
        plugin.render(settings, p);
    }
    // done precedes FreeSettings so the plug-in releases its state while the record still exists.
    plugin.done(settings);
    FreeSettings(settings);
    return 0;
}
