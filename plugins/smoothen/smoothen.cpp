// Blur 2x2: every pixel becomes the average of its 2 x 2 block.
#include "platform/ui/message_box.h"
#include "plugins/common/plugin_frame.h"
#include "plugins/smoothen/smoothen_kernel.h"
#include "smoothen_settings.h"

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

namespace {

// The host's zero-filled record stands: nothing is written.
void NewData(PluginSettings*) {}

// No run-time state.
void Init(PluginSettings*, const RenderParams&) {}
void Done(PluginSettings*) {}

int32_t Render(PluginSettings*, const RenderParams& params) {
    const auto* input = reinterpret_cast<const uint32_t*>(params.inputPixels);
    auto* output = reinterpret_cast<uint32_t*>(params.outputPixels);
    const Frame frame = FrameOf(params);
    if (!input || !output || !frame) return 1;
    Smoothen(input, output, static_cast<size_t>(frame.width), static_cast<size_t>(frame.height));
    return 1;
}

}  // namespace

const PluginCode kPluginCode = {NewData, Init, Render, Done};
