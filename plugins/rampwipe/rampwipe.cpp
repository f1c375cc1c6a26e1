// Ramp Wipe: a grey-level map decides for every pixel when it switches from
// source A to source B; without a map picture the map is noise (a dissolve).
#include <cmath>
#include <cstdint>
#include <limits>

#include "plugins/common/handle_table.h"
#include "plugins/common/plugin_frame.h"
#include "plugins/rampwipe/rampwipe_settings.h"

const PluginDescription kPluginDescription = {
    "Ramp Wipe", "Fader", PLUGIN_KIND_FADER, sizeof(RampWipeSettings),
    1,           0,       "Ramp Wipe",       "Ramp Wipe fader - Candlewheel 1999",
    0,           0,
};

DEFINE_PLUGIN_ICON(0x808080);

namespace {

// The run-time library's generator: never seeded here, so every thread starts
// as if seeded with 1 and carries on across the maps it builds.
thread_local uint32_t randSeed = 1;

int NextRand() {
    randSeed = randSeed * 1103515245u + 12345u;
    return static_cast<int>((randSeed >> 16) & 0x7FFF);
}

RampWipeSettings* Settings(PluginSettings* settings) {
    return reinterpret_cast<RampWipeSettings*>(settings);
}

// Pixels of a width x height surface, or 0 for none.
size_t PixelCount(intptr_t width, intptr_t height) {
    constexpr intptr_t kMax = std::numeric_limits<int32_t>::max();
    if (width <= 0 || height <= 0 || width > kMax || height > kMax) return 0;
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// trunc(position x 255 / length), low 8 bits; a fader without length stays
// at its start.
uint8_t Level(intptr_t position, intptr_t length) {
    if (length == 0) return 0;
    double v = std::trunc(static_cast<double>(position) * 255.0 / static_cast<double>(length));
    v = std::fmod(v, 256.0);
    if (v < 0) v += 256.0;
    return static_cast<uint8_t>(v);
}

}  // namespace

extern "C" {

PLUGIN_EXPORT void newdata(PluginSettings* settings) {
    RampWipeSettings* s = Settings(settings);
    s->changed = 1;
    s->reserved = 1;
    s->pictureFile[0] = 0;
    s->reverse = 0;
}

PLUGIN_EXPORT void init(PluginSettings* settings, RenderParams params) {
    RampWipeSettings* s = Settings(settings);
    const size_t n = PixelCount(params.width, params.height);
    if (n == 0) return;
    auto* levels = static_cast<uint8_t*>(EnsureBuffer(s, &s->levels, n));
    if (!levels) return;
    char file[PLUGIN_FILE_SLOT_SIZE];
    CopySlot(file, s->pictureFile);
    const LoadImageProc load = HostLoadImage();
    if (load && load(reinterpret_cast<uint32_t*>(levels), static_cast<int32_t>(params.width),
                     static_cast<int32_t>(params.height), file,
                     LOAD_IMAGE_SCALE | LOAD_IMAGE_GREY) == LOAD_IMAGE_OK)
        return;
    for (size_t i = 0; i < n; ++i) levels[i] = static_cast<uint8_t>(NextRand());
}

PLUGIN_EXPORT int32_t render(PluginSettings* settings, RenderParams params) {
    RampWipeSettings* s = Settings(settings);
    const size_t n = PixelCount(params.width, params.height);
    auto* out = reinterpret_cast<uint32_t*>(params.outputPixels);
    const auto* a = reinterpret_cast<const uint32_t*>(params.sourceAPixels);
    const auto* b = reinterpret_cast<const uint32_t*>(params.sourceBPixels);
    const auto* levels = BufferAs<const uint8_t>(s, s->levels);
    // Without a map of this surface's size there is nothing to decide by.
    if (n == 0 || !out || !a || !b || !levels || BufferSize(s, s->levels) < n) return 1;
    const uint8_t level = Level(params.time, params.duration);
    const uint8_t threshold = s->reverse ? level : static_cast<uint8_t>(255 - level);
    for (size_t i = 0; i < n; ++i) out[i] = threshold > levels[i] ? a[i] : b[i];
    return 1;
}

PLUGIN_EXPORT void done(PluginSettings* settings) {
    RampWipeSettings* s = Settings(settings);
    FreeBuffer(s, s->levels);
    s->levels = 0;
}

}  // extern "C"
