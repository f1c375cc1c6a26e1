// Static Background: fills the surface with a colour or a picture.
#include <algorithm>
#include <cstring>

#include "platform/surface/dc.h"
#include "plugins/common/handle_table.h"
#include "plugins/common/plugin_frame.h"
#include "plugins/static/static_settings.h"

const PluginDescription kPluginDescription = {
    "Static Background",
    "Default",
    PLUGIN_KIND_EFFECT,
    sizeof(StaticSettings),
    1,
    0,
    "Static Background",
    "Static Background - Candlewheel 1999",
    0,
    0,
};

DEFINE_PLUGIN_ICON(0x3060C0);

namespace {

StaticSettings* Settings(PluginSettings* settings) {
    return reinterpret_cast<StaticSettings*>(settings);
}

}  // namespace

extern "C" {

PLUGIN_EXPORT void newdata(PluginSettings* settings) {
    StaticSettings* s = Settings(settings);
    s->changed = 1;
    s->reserved = 1;
    s->pictureFile[0] = 0;
    s->color = 255;
    s->usePicture = 0;
}

PLUGIN_EXPORT void init(PluginSettings* settings, RenderParams params) {
    StaticSettings* s = Settings(settings);
    if (!s->usePicture) return;
    const int64_t width = params.width;
    const int64_t height = params.height;
    if (width <= 0 || height <= 0) {
        s->usePicture = 0;
        return;
    }
    auto* pixels = static_cast<uint32_t*>(
        EnsureBuffer(s, &s->pixels, static_cast<size_t>(width * height) * sizeof(uint32_t)));
    char file[PLUGIN_FILE_SLOT_SIZE];
    CopySlot(file, s->pictureFile);
    const LoadImageProc load = HostLoadImage();
    if (!pixels || !load ||
        load(pixels, static_cast<int32_t>(width), static_cast<int32_t>(height), file,
             LOAD_IMAGE_SCALE) != LOAD_IMAGE_OK)
        s->usePicture = 0;
}

PLUGIN_EXPORT int32_t render(PluginSettings* settings, RenderParams params) {
    StaticSettings* s = Settings(settings);
    const int64_t n =
        params.width > 0 && params.height > 0 ? int64_t{params.width} * params.height : 0;
    auto* output = reinterpret_cast<uint32_t*>(params.outputPixels);
    const auto* picture = BufferAs<const uint32_t>(s, s->pixels);
    if (output && n > 0) {
        const size_t bytes = static_cast<size_t>(n) * sizeof(uint32_t);
        if (s->usePicture && picture && BufferSize(s, s->pixels) >= bytes) {
            std::memcpy(output, picture, bytes);
        } else {
            std::fill_n(output, n, ColorRefToPixel(static_cast<uint32_t>(s->color)));
        }
    }
    if (auto* result = reinterpret_cast<RenderResult*>(params.result)) result->word[0] = 0;
    return 1;
}

PLUGIN_EXPORT void done(PluginSettings* settings) {
    StaticSettings* s = Settings(settings);
    FreeBuffer(s, s->pixels);
    if (!s->usePicture) s->pictureFile[0] = 0;
    s->pixels = 0;
}

}  // extern "C"
