// The panorama plug-in with a settings record taken from the fuzz input, as a
// damaged or hostile sequence file would hand it over.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/surface/dc.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"

namespace {

// Pictures come from this stand-in: a pattern with black (transparent) texels,
// so that no file named by the input is ever opened.
int32_t PatternPicture(uint32_t* dest, int32_t width, int32_t height, const char*, int32_t flags) {
    if (!dest || width <= 0 || height <= 0) return LOAD_IMAGE_NOT_DECODED;
    // Only the start is painted: the rest stays as the plug-in allocated it.
    const size_t n =
        std::min<size_t>(static_cast<size_t>(width) * static_cast<size_t>(height), 1 << 16);
    if (flags & LOAD_IMAGE_GREY) {
        std::memset(dest, 0x80, n);
    } else {
        for (size_t i = 0; i < n; ++i)
            dest[i] = i % 5 == 0 ? 0 : static_cast<uint32_t>(i * 0x10101u);
    }
    return LOAD_IMAGE_OK;
}

char* NoFilter(char* buffer) {
    return buffer;
}

TPlugin& Plugin() {
    static TPlugin plugin;
    return plugin;
}

struct Surfaces {
    explicit Surfaces(int32_t w, int32_t h)
        : width(w), height(h), input(static_cast<size_t>(w) * h), output(input.size()) {
        for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint32_t>(i * 2654435761u);
        inputDc = {input.data(), w, h};
        outputDc = {output.data(), w, h};
    }
    RenderParams Params(int32_t time, int32_t duration) {
        RenderParams p{};
        p.width = width;
        p.height = height;
        p.format = 2;
        p.inputPixels = reinterpret_cast<intptr_t>(input.data());
        p.inputDc = reinterpret_cast<intptr_t>(&inputDc);
        p.outputPixels = reinterpret_cast<intptr_t>(output.data());
        p.outputDc = reinterpret_cast<intptr_t>(&outputDc);
        p.time = p.time2 = time;
        p.duration = p.duration2 = duration;
        p.result = reinterpret_cast<intptr_t>(&result);
        return p;
    }
    int32_t width, height;
    std::vector<uint32_t> input, output;
    Dc inputDc, outputDc;
    RenderResult result{};
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Plugin().path = std::string(PLUGIN_DIR) + PLUGIN_FILE;
    if (Plugin().Load(PatternPicture, NoFilter) != 1) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPlugin& plugin = Plugin();
    const int32_t settingsSize = plugin.info.settingsSize;
    PluginSettings* settings = AllocateSettings(settingsSize);
    std::memcpy(settings, data, std::min(size, static_cast<size_t>(settingsSize)));
    // The last input byte past the record picks the surface.
    const uint8_t shape = size > static_cast<size_t>(settingsSize) ? data[size - 1] : 0;
    Surfaces surfaces(8 + (shape & 15) * 3, 6 + (shape >> 4) * 2);
    plugin.init(settings, surfaces.Params(0, 0));
    const int32_t frames[][2] = {{0, 100}, {37, 100}, {100, 100}, {250, 100}, {-20, 100},
                                 {0, 0},   {5, 0},    {5, -10},   {-5, -10},  {0x7FFFFFFF, 1}};
    for (const auto& f : frames) plugin.render(settings, surfaces.Params(f[0], f[1]));
    plugin.done(settings);
    // A second life of the same record, as after a settings change.
    plugin.init(settings, surfaces.Params(0, 0));
    plugin.render(settings, surfaces.Params(50, 100));
    plugin.done(settings);
    FreeSettings(settings);
    return 0;
}
