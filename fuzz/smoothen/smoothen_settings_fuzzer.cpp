// Stored settings of the smoothen plug-in from a sequence file: the input fills
// the record (cut or zero-padded to its size), then an instance runs init,
// renders at positions inside, past and before its span and with zero and
// negative lengths, and is released.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/surface/dc.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"

namespace {

constexpr int32_t kWidth = 29;
constexpr int32_t kHeight = 17;

TPlugin* Plugin() {
    static TPlugin* plugin = [] {
        auto* p = new TPlugin;
        p->path = std::string(PLUGIN_DIR) + "smoothen.so";
        if (p->Load(LoadImage, ImageFilter) != 1) __builtin_trap();
        return p;
    }();
    return plugin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPlugin* plugin = Plugin();
    const int32_t settingsSize = plugin->info.settingsSize;
    PluginSettings* settings = AllocateSettings(settingsSize);
    std::memcpy(settings, data, std::min(size, static_cast<size_t>(settingsSize)));

    std::vector<uint32_t> input(kWidth * kHeight), output(kWidth * kHeight, 0xDEADBEEF);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = size ? static_cast<uint32_t>(data[i % size]) * 0x01010101u ^
                              static_cast<uint32_t>(i * 2654435761u)
                        : 0;
    Dc inputDc{input.data(), kWidth, kHeight}, outputDc{output.data(), kWidth, kHeight};
    RenderResult result{};

    RenderParams params{};
    params.width = kWidth;
    params.height = kHeight;
    params.format = 2;
    plugin->init(settings, params);

    params.inputPixels = reinterpret_cast<intptr_t>(input.data());
    params.inputDc = reinterpret_cast<intptr_t>(&inputDc);
    params.outputPixels = reinterpret_cast<intptr_t>(output.data());
    params.outputDc = reinterpret_cast<intptr_t>(&outputDc);
    params.result = reinterpret_cast<intptr_t>(&result);
    const intptr_t frames[][2] = {{0, 100},  {50, 100}, {100, 100}, {250, 100},
                                  {-5, 100}, {0, 0},    {7, 0},     {3, -40}};
    for (const auto& frame : frames) {
        params.time = params.time2 = frame[0];
        params.duration = params.duration2 = frame[1];
        plugin->render(settings, params);
    }
    plugin->done(settings);
    FreeSettings(settings);
    return 0;
}
