// Ramp Wipe: a grey-level map decides for every pixel when it switches from
// source A to source B; without a map picture the map is noise (a dissolve).
#include <cmath>
#include <cstdint>

#include "plugins/common/handle_table.h"
#include "plugins/common/plugin_frame.h"
#include "rampwipe_settings.h"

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

// trunc(position x 255 / length), low 8 bits; a fader without length stays
// at its start.
uint8_t Level(intptr_t position, intptr_t length) {
    if (length == 0) return 0;
    double v = std::trunc(static_cast<double>(position) * 255.0 / static_cast<double>(length));
    v = std::fmod(v, 256.0);
    if (v < 0) v += 256.0;
    return static_cast<uint8_t>(v);
}

void NewData(PluginSettings* settings) {
    RampWipeSettings* s = SettingsAs<RampWipeSettings>(settings);
    s->changed = 1;
    s->reserved = 1;
    s->pictureFile[0] = 0;
    s->reverse = 0;
}

void Init(PluginSettings* settings, const RenderParams& params) {
    RampWipeSettings* s = SettingsAs<RampWipeSettings>(settings);
    const Frame frame = FrameOf(params);
    if (!frame) return;
    const size_t n = frame.Pixels();
    auto* levels = static_cast<uint8_t*>(EnsureBuffer(s, &s->levels, n));
    if (!levels) return;
    char file[PLUGIN_FILE_SLOT_SIZE];
    CopySlot(file, s->pictureFile);
    const LoadImageProc load = HostLoadImage();
    if (load && load(reinterpret_cast<uint32_t*>(levels), frame.width, frame.height, file,
                     LOAD_IMAGE_SCALE | LOAD_IMAGE_GREY) == LOAD_IMAGE_OK)
        return;
    for (size_t i = 0; i < n; ++i) levels[i] = static_cast<uint8_t>(NextRand());
}

int32_t Render(PluginSettings* settings, const RenderParams& params) {
    RampWipeSettings* s = SettingsAs<RampWipeSettings>(settings);
    const size_t n = FrameOf(params).Pixels();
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

void Done(PluginSettings* settings) {
    RampWipeSettings* s = SettingsAs<RampWipeSettings>(settings);
    ReleaseBuffer(s, s->levels);
}

}  // namespace

const PluginCode kPluginCode = {NewData, Init, Render, Done};
