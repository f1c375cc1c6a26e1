// Scrolling Picture: a window of the output's size sliding across a picture
// that is a whole number of outputs long.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugins/common/handle_table.h"
#include "plugins/common/plugin_frame.h"
#include "plugins/panorama/panorama_settings.h"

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
constexpr int64_t kMaxSide = 8192;
constexpr int64_t kMaxPicturePixels = int64_t{1} << 24;

PanoramaSettings* Settings(PluginSettings* settings) {
    return reinterpret_cast<PanoramaSettings*>(settings);
}

bool SurfaceFits(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= kMaxPicturePixels;
}

// The stored factor, at least 1 and small enough for the picture to fit.
int64_t Factor(const PanoramaSettings* s, int64_t width, int64_t height) {
    return std::clamp<int64_t>(s->factor, 1, kMaxPicturePixels / (width * height));
}

}  // namespace

extern "C" {

PLUGIN_EXPORT void newdata(PluginSettings* settings) {
    PanoramaSettings* s = Settings(settings);
    s->changed = 1;
    s->reserved = 1;
    s->pictureFile[0] = 0;
    s->vertical = 0;
    s->forward = 1;
    s->factor = 2;
}

PLUGIN_EXPORT void init(PluginSettings* settings, RenderParams params) {
    PanoramaSettings* s = Settings(settings);
    if (BufferOf(s, s->pixels) || s->pictureFile[0] == 0) return;
    const int64_t width = params.width, height = params.height;
    if (!SurfaceFits(width, height)) return;
    const int64_t factor = Factor(s, width, height);
    const int64_t pictureWidth = s->vertical ? width : factor * width;
    const int64_t pictureHeight = s->vertical ? factor * height : height;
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

PLUGIN_EXPORT int32_t render(PluginSettings* settings, RenderParams params) {
    PanoramaSettings* s = Settings(settings);
    const auto* picture = BufferAs<const uint32_t>(s, s->pixels);
    auto* output = reinterpret_cast<uint32_t*>(params.outputPixels);
    const int64_t width = params.width, height = params.height;
    if (!picture || !output || !SurfaceFits(width, height)) return 0;
    const int64_t factor = Factor(s, width, height);
    // A picture loaded for another surface or factor is not read.
    if (BufferSize(s, s->pixels) != static_cast<size_t>(factor * width * height) * sizeof(uint32_t))
        return 0;

    // Positions outside the effect stand at its ends.
    float t =
        static_cast<float>(static_cast<double>(params.time) / static_cast<double>(params.duration));
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    if (!s->forward) t = 1.0f - t;

    if (!s->vertical) {
        const int64_t range = (factor - 1) * width;
        const int64_t offset = static_cast<int64_t>(static_cast<float>(range) * t);
        const int64_t stride = factor * width;
        for (int64_t y = 0; y < height; ++y)
            std::copy_n(picture + y * stride + offset, width, output + y * width);
    } else {
        const int64_t range = (factor - 1) * height;
        const int64_t first = static_cast<int64_t>(static_cast<float>(range) * t);
        std::copy_n(picture + first * width, width * height, output);
    }
    return 1;
}

PLUGIN_EXPORT void done(PluginSettings* settings) {
    PanoramaSettings* s = Settings(settings);
    FreeBuffer(s, s->pixels);
    s->pixels = 0;
}

}  // extern "C"
