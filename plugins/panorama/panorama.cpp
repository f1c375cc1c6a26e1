// Scrolling Picture: a window of the output's size sliding across a picture
// that is a whole number of outputs long.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "panorama_settings.h"
#include "plugins/common/handle_table.h"
#include "plugins/common/plugin_frame.h"

const PluginDescription kPluginDescription = {
    "Scrolling Picture",
    "Default",
    PLUGIN_KIND_EFFECT,
    sizeof(PanoramaSettings),
    1,
    0,
    "Scrolling Picture",
    "Scrolling Picture - Candlewheel 1999",
    0,
    1,
};

DEFINE_PLUGIN_ICON(0x30A060);

namespace {

// Largest picture the plug-in loads, in pixels; a stored factor is clamped
// so that the picture fits.
constexpr int64_t kMaxPicturePixels = int64_t{1} << 24;

// The stored factor, at least 1 and small enough for the picture to fit.
int64_t Factor(const PanoramaSettings* s, const Frame& frame) {
    return std::clamp<int64_t>(s->factor, 1,
                               kMaxPicturePixels / static_cast<int64_t>(frame.Pixels()));
}

int64_t Trunc(int64_t range, float t) {
    return static_cast<int64_t>(static_cast<double>(range) * static_cast<double>(t));
}

void NewData(PluginSettings* settings) {
    PanoramaSettings* s = SettingsAs<PanoramaSettings>(settings);
    s->changed = 1;
    s->reserved = 1;
    s->pictureFile[0] = 0;
    s->vertical = 0;
    s->forward = 1;
    s->factor = 2;
}

void Init(PluginSettings* settings, const RenderParams& params) {
    PanoramaSettings* s = SettingsAs<PanoramaSettings>(settings);
    if (BufferOf(s, s->pixels) || s->pictureFile[0] == 0) return;
    const Frame frame = FrameOf(params);
    if (!frame) return;
    const int64_t factor = Factor(s, frame);
    const int64_t pictureWidth = s->vertical ? frame.width : factor * frame.width;
    const int64_t pictureHeight = s->vertical ? factor * frame.height : frame.height;
    s->pixels =
        AllocateBuffer(s, static_cast<size_t>(pictureWidth * pictureHeight) * sizeof(uint32_t));
    auto* pixels = BufferAs<uint32_t>(s, s->pixels);
    const LoadImageProc load = HostLoadImage();
    if (!pixels || !load) return;
    char file[PLUGIN_FILE_SLOT_SIZE];
    CopySlot(file, s->pictureFile);
    load(pixels, static_cast<int32_t>(pictureWidth), static_cast<int32_t>(pictureHeight), file,
         LOAD_IMAGE_SCALE);
}

int32_t Render(PluginSettings* settings, const RenderParams& params) {
    PanoramaSettings* s = SettingsAs<PanoramaSettings>(settings);
    const auto* picture = BufferAs<const uint32_t>(s, s->pixels);
    auto* output = reinterpret_cast<uint32_t*>(params.outputPixels);
    const Frame frame = FrameOf(params);
    if (!picture || !output || !frame) return 0;
    const int64_t width = frame.width, height = frame.height;
    const int64_t factor = Factor(s, frame);
    // A picture loaded for another surface or factor is not read.
    if (BufferSize(s, s->pixels) != static_cast<size_t>(factor * width * height) * sizeof(uint32_t))
        return 0;

    // Positions outside the effect stand at its ends.
    float t =
        static_cast<float>(static_cast<double>(params.time) / static_cast<double>(params.duration));
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    if (!s->forward) t = 1.0f - t;

    // trunc(range x t) with the exact product of the single-precision t, as
    // the slide wipe forms its rectangles.
    if (!s->vertical) {
        const int64_t range = (factor - 1) * width;
        const int64_t offset = Trunc(range, t);
        const int64_t stride = factor * width;
        for (int64_t y = 0; y < height; ++y)
            std::copy_n(picture + y * stride + offset, width, output + y * width);
    } else {
        const int64_t range = (factor - 1) * height;
        const int64_t first = Trunc(range, t);
        std::copy_n(picture + first * width, width * height, output);
    }
    return 1;
}

void Done(PluginSettings* settings) {
    PanoramaSettings* s = SettingsAs<PanoramaSettings>(settings);
    ReleaseBuffer(s, s->pixels);
}

}  // namespace

const PluginCode kPluginCode = {NewData, Init, Render, Done};
