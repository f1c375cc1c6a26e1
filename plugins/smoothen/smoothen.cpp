// Blur 2x2: every pixel becomes the average of its 2 x 2 block.
#include "platform/ui/message_box.h"
#include "plugins/common/plugin_frame.h"
#include "plugins/smoothen/smoothen_kernel.h"
#include "plugins/smoothen/smoothen_settings.h"

const PluginDescription kPluginDescription = {
    "Blur 2x2",
    "Default",
    PLUGIN_KIND_EFFECT,
    sizeof(SmoothenSettings),
    0,
    1,
    "About this plugin...",
    "Blur 2x2 - (c) 1999 Candlewheel",
    MB_ICONINFORMATION,
    1,
};

DEFINE_PLUGIN_ICON(0x70A0D0);

extern "C" {

// The host's zero-filled record stands: nothing is written.
PLUGIN_EXPORT void newdata(PluginSettings*) {}

PLUGIN_EXPORT void init(PluginSettings*, RenderParams) {}

PLUGIN_EXPORT int32_t render(PluginSettings*, RenderParams params) {
    const auto* input = reinterpret_cast<const uint32_t*>(params.inputPixels);
    auto* output = reinterpret_cast<uint32_t*>(params.outputPixels);
    if (!input || !output || params.width <= 0 || params.height <= 0) return 1;
    Smoothen(input, output, static_cast<size_t>(params.width), static_cast<size_t>(params.height));
    return 1;
}

PLUGIN_EXPORT void done(PluginSettings*) {}

}  // extern "C"
