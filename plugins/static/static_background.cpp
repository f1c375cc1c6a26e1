// Static Background: fills the surface with a colour or a picture.
#include <algorithm>
#include <cstring>

#include "platform/surface/dc.h"
#include "plugins/common/handle_table.h"
#include "plugins/common/plugin_frame.h"
#include "static_settings.h"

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

// color 255 is 0x0000FF, red in the 0x00BBGGRR form. No picture is shown until usePicture is set.
void NewData(PluginSettings* settings) {
    StaticSettings* s = SettingsAs<StaticSettings>(settings);
    s->changed = 1;
    s->reserved = 1;
    s->pictureFile[0] = 0;
    s->color = 255;
    s->usePicture = 0;
}

// Loads the picture scaled to the frame. If the buffer, the loader or the load fails, usePicture
// is cleared, so Render falls back to the colour and Done forgets the file name.
void Init(PluginSettings* settings, const RenderParams& params) {
    StaticSettings* s = SettingsAs<StaticSettings>(settings);
    const Frame frame = FrameOf(params);
    // Without a frame there is nothing to load the picture for; the setting stays.
    if (!s->usePicture || !frame) return;
    auto* pixels =
        static_cast<uint32_t*>(EnsureBuffer(s, &s->pixels, frame.Pixels() * sizeof(uint32_t)));
    char file[PLUGIN_FILE_SLOT_SIZE];
    CopySlot(file, s->pictureFile);
    const LoadImageProc load = HostLoadImage();
    if (!pixels || !load ||
        load(pixels, frame.width, frame.height, file, LOAD_IMAGE_SCALE) != LOAD_IMAGE_OK)
        s->usePicture = 0;
}

// The picture is copied only when it is in use and its buffer holds a whole frame. Otherwise the
// frame is filled with the colour, converted from its BGR form.
int32_t Render(PluginSettings* settings, const RenderParams& params) {
    StaticSettings* s = SettingsAs<StaticSettings>(settings);
    const Frame frame = FrameOf(params);
    auto* output = reinterpret_cast<uint32_t*>(params.outputPixels);
    const auto* picture = BufferAs<const uint32_t>(s, s->pixels);
    if (output && frame) {
        const size_t bytes = frame.Pixels() * sizeof(uint32_t);
        if (s->usePicture && picture && BufferSize(s, s->pixels) >= bytes) {
            std::memcpy(output, picture, bytes);
        } else {
            std::fill_n(output, frame.Pixels(), ColorRefToPixel(static_cast<uint32_t>(s->color)));
        }
    }
    // word[0] is cleared whenever the host passes a result.
    if (auto* result = reinterpret_cast<RenderResult*>(params.result)) result->word[0] = 0;
    return 1;
}

void Done(PluginSettings* settings) {
    StaticSettings* s = SettingsAs<StaticSettings>(settings);
    ReleaseBuffer(s, s->pixels);
    // A picture that is not in use, or that failed to load, loses its file name.
    if (!s->usePicture) s->pictureFile[0] = 0;
}

}  // namespace

const PluginCode kPluginCode = {NewData, Init, Render, Done};
