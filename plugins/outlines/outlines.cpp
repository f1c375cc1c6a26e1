// Outline: vertical differences of every colour byte, plus the distance of
// blue and red from the pixel's own green.
#include <algorithm>

#include "plugins/common/handle_table.h"
#include "plugins/common/plugin_frame.h"
#include "plugins/outlines/outlines_settings.h"

const PluginDescription kPluginDescription = {
    "Outline", "Filter", PLUGIN_KIND_EFFECT, sizeof(OutlinesSettings),
    0,         0,        "Outline",          "Outline - Candlewheel 1999",
    0,         1,
};

DEFINE_PLUGIN_ICON(0x40A040);

namespace {

uint32_t Saturate(uint32_t v) {
    return std::min<uint32_t>(v, 255);
}

void NewData(PluginSettings* settings) {
    OutlinesSettings* s = SettingsAs<OutlinesSettings>(settings);
    s->changed = 1;
    s->reserved = 1;
}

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
    if (!diff || BufferSize(s, s->diffTable) < kOutlinesTableSize) return 0;
    const auto* input = reinterpret_cast<const uint32_t*>(params.inputPixels);
    auto* output = reinterpret_cast<uint32_t*>(params.outputPixels);
    const Frame frame = FrameOf(params);
    if (!input || !output || !frame) return 1;
    const size_t width = static_cast<size_t>(frame.width);
    const size_t n = width * static_cast<size_t>(frame.height - 1);
    for (size_t k = 0; k < n; ++k) {
        const uint32_t p = input[k];
        const uint32_t q = input[k + width];
        const uint32_t pb = p & 0xFF, pg = (p >> 8) & 0xFF, pr = (p >> 16) & 0xFF;
        const uint32_t qb = q & 0xFF, qg = (q >> 8) & 0xFF, qr = (q >> 16) & 0xFF;
        const uint32_t blue = Saturate(diff[qb * 256 + pb] + diff[pg * 256 + pb]);
        const uint32_t green = diff[qg * 256 + pg];
        const uint32_t red = Saturate(diff[qr * 256 + pr] + diff[pg * 256 + pr]);
        // The fourth byte keeps what the surface held.
        output[k] = (output[k] & 0xFF000000u) | red << 16 | green << 8 | blue;
    }
    return 1;
}

void Done(PluginSettings* settings) {
    OutlinesSettings* s = SettingsAs<OutlinesSettings>(settings);
    ReleaseBuffer(s, s->diffTable);
}

}  // namespace

const PluginCode kPluginCode = {NewData, Init, Render, Done};
