// Outline: vertical differences of every colour byte, plus the distance of
// blue and red from the pixel's own green.
#include "outlines_settings.h"
#include "plugins/common/handle_table.h"
#include "plugins/common/plugin_frame.h"
#include "plugins/outlines/outlines_kernel.h"

const PluginDescription kPluginDescription = {
    "Outline", "Filter", PLUGIN_KIND_EFFECT, sizeof(OutlinesSettings),
    0,         0,        "Outline",          "Outline - Candlewheel 1999",
    0,         1,
};

DEFINE_PLUGIN_ICON(0x40A040);

namespace {

void NewData(PluginSettings* settings) {
    OutlinesSettings* s = SettingsAs<OutlinesSettings>(settings);
    s->changed = 1;
    s->reserved = 1;
}

// Builds a 256 x 256 table with entry a * 256 + b = |a - b|. Without a buffer no table is made,
// and Render then returns 0.
void Init(PluginSettings* settings, const RenderParams&) {
    OutlinesSettings* s = SettingsAs<OutlinesSettings>(settings);
    auto* table = static_cast<uint8_t*>(EnsureBuffer(s, &s->diffTable, kOutlinesTableSize));
    if (!table) return;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            table[a * 256 + b] = static_cast<uint8_t>(a > b ? a - b : b - a);
}

int32_t Render(PluginSettings* settings, const RenderParams& params) {
    OutlinesSettings* s = SettingsAs<OutlinesSettings>(settings);
    const auto* diff = BufferAs<const uint8_t>(s, s->diffTable);
    // Returns 0 without a usable table. Missing pixels or an empty frame still return 1 with
    // nothing drawn.
    if (!diff || BufferSize(s, s->diffTable) < kOutlinesTableSize) return 0;
    const auto* input = reinterpret_cast<const uint32_t*>(params.inputPixels);
    auto* output = reinterpret_cast<uint32_t*>(params.outputPixels);
    const Frame frame = FrameOf(params);
    if (!input || !output || !frame) return 1;
    // The vector loops give the table's bytes without reading it.
    Outlines(input, output, static_cast<size_t>(frame.width), static_cast<size_t>(frame.height),
             diff);
    return 1;
}

void Done(PluginSettings* settings) {
    OutlinesSettings* s = SettingsAs<OutlinesSettings>(settings);
    // Frees the difference table held in the settings.
    ReleaseBuffer(s, s->diffTable);
}

}  // namespace

const PluginCode kPluginCode = {NewData, Init, Render, Done};
