// A plug-in with a settings record taken from the fuzz input, as a damaged or
// hostile sequence file would hand it over. Compiled once per plug-in
// (PLUGIN_DIR, PLUGIN_FILE).
//
// Input: the record (cut or zero-padded to its size), then two control
// bytes: the first picks the picture loader's answer (bits 0-1) and whether
// init comes twice without done (bit 2); the second picks the surface size.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/surface/dc.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"

namespace {

int32_t loaderResult = LOAD_IMAGE_OK;

// Pictures come from this stand-in, so no file named by the input is ever
// opened: a pattern with black (transparent) texels, or the chosen failure.
int32_t PatternPicture(uint32_t* dest, int32_t width, int32_t height, const char* fileName,
                       int32_t flags) {
    if (!dest || width <= 0 || height <= 0 || !fileName) std::abort();
    if (loaderResult != LOAD_IMAGE_OK) return loaderResult;
    // Only the start is painted: the rest stays as the plug-in allocated it.
    const size_t n =
        std::min<size_t>(static_cast<size_t>(width) * static_cast<size_t>(height), 1 << 16);
    if (flags & LOAD_IMAGE_GREY) {
        auto* bytes = reinterpret_cast<uint8_t*>(dest);
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 37);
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
    Surfaces(int32_t w, int32_t h) : width(w), height(h) {
        const size_t n = static_cast<size_t>(w) * h;
        for (int k = 0; k < 4; ++k) {
            pixels[k].resize(n);
            for (size_t i = 0; i < n; ++i)
                pixels[k][i] = static_cast<uint32_t>((i + k) * 2654435761u);
            dcs[k] = {pixels[k].data(), w, h};
        }
    }
    RenderParams Params(int32_t time, int32_t duration) {
        RenderParams p{};
        p.width = width;
        p.height = height;
        p.format = 2;
        intptr_t* words[4][2] = {{&p.inputPixels, &p.inputDc},
                                 {&p.outputPixels, &p.outputDc},
                                 {&p.sourceAPixels, &p.sourceADc},
                                 {&p.sourceBPixels, &p.sourceBDc}};
        for (int k = 0; k < 4; ++k) {
            *words[k][0] = reinterpret_cast<intptr_t>(pixels[k].data());
            *words[k][1] = reinterpret_cast<intptr_t>(&dcs[k]);
        }
        p.time = p.time2 = time;
        p.duration = p.duration2 = duration;
        p.result = reinterpret_cast<intptr_t>(&result);
        return p;
    }
    int32_t width, height;
    std::vector<uint32_t> pixels[4];  // input, output, source A, source B
    Dc dcs[4];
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
    const size_t settingsSize = static_cast<size_t>(plugin.info.settingsSize);
    PluginSettings* settings = AllocateSettings(plugin.info.settingsSize);
    std::memcpy(settings, data, std::min(size, settingsSize));
    const uint8_t control = size > settingsSize ? data[settingsSize] : 0;
    const uint8_t shape = size > settingsSize + 1 ? data[settingsSize + 1] : 0;
    static const int32_t kResults[] = {LOAD_IMAGE_OK, LOAD_IMAGE_NOT_OPENED, LOAD_IMAGE_NOT_DECODED,
                                       0};
    loaderResult = kResults[control & 3];
    Surfaces surfaces(8 + (shape & 15) * 3, 6 + (shape >> 4) * 2);

    plugin.init(settings, surfaces.Params(0, 0));
    if (control & 4) plugin.init(settings, surfaces.Params(0, 0));
    const int32_t frames[][2] = {{0, 100},
                                 {37, 100},
                                 {100, 100},
                                 {250, 100},
                                 {-20, 100},
                                 {0, 0},
                                 {5, 0},
                                 {5, -10},
                                 {-5, -10},
                                 {0x7FFFFFFF, 1},
                                 {-0x7FFFFFFF - 1, 100}};
    for (const auto& f : frames) plugin.render(settings, surfaces.Params(f[0], f[1]));
    plugin.done(settings);
    // A render after done finds no buffers; then a second life of the record,
    // as after a settings change.
    plugin.render(settings, surfaces.Params(50, 100));
    plugin.init(settings, surfaces.Params(0, 0));
    plugin.render(settings, surfaces.Params(50, 100));
    plugin.done(settings);
    FreeSettings(settings);
    return 0;
}
