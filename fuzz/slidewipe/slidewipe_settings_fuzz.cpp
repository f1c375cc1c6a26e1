// A slide wipe instance whose stored settings are the fuzz input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/surface/dc.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"

namespace {

// Thirteen by seven pixels, so each buffer holds 91 words.
constexpr int32_t kWidth = 13;
constexpr int32_t kHeight = 7;

// Loaded once per process from CW_PLUGIN_DIR with the host's real image loader and filter. A
// failed load aborts.
TPlugin& Plugin() {
    static TPlugin* plugin = [] {
        auto* p = new TPlugin();
        p->path = std::string(CW_PLUGIN_DIR) + "slidewipe.so";
        if (p->Load(LoadImage, ImageFilter) != 1) std::abort();
        return p;
    }();
    return *plugin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPlugin& plugin = Plugin();
    const size_t settingsSize = static_cast<size_t>(plugin.info.settingsSize);
    PluginSettings* settings = AllocateSettings(plugin.info.settingsSize);
    // Short input leaves the tail of the block as allocated. Long input is cut at settingsSize,
    // and the bytes past it become time pairs.
    std::memcpy(settings, data, std::min(size, settingsSize));

    std::vector<uint32_t> out(kWidth * kHeight, 1), a(kWidth * kHeight, 2), b(kWidth * kHeight, 3);
    // Each buffer also gets a Dc wrapping it, because this target passes device contexts as well
    // as raw pixels.
    Dc outDc{out.data(), kWidth, kHeight}, aDc{a.data(), kWidth, kHeight},
        bDc{b.data(), kWidth, kHeight};
    RenderParams p{};
    p.width = kWidth;
    p.height = kHeight;
    p.format = 2;
    // init sees only the size and format; the pixel and Dc words are set after it.
    plugin.init(settings, p);
    // Output and input share one buffer and one Dc.
    p.outputPixels = p.inputPixels = reinterpret_cast<intptr_t>(out.data());
    p.outputDc = p.inputDc = reinterpret_cast<intptr_t>(&outDc);
    p.sourceAPixels = reinterpret_cast<intptr_t>(a.data());
    p.sourceADc = reinterpret_cast<intptr_t>(&aDc);
    p.sourceBPixels = reinterpret_cast<intptr_t>(b.data());
    p.sourceBDc = reinterpret_cast<intptr_t>(&bDc);
    RenderResult result{};
    p.result = reinterpret_cast<intptr_t>(&result);

    // Fixed times, then any the input carries past the settings.
    std::vector<std::pair<int32_t, int32_t>> times = {{0, 100},
                                                      {37, 100},
                                                      {100, 100},
                                                      {250, 100},
                                                      {-40, 100},
                                                      {0, 0},
                                                      {9, 0},
                                                      {5, -7},
                                                      {-5, -7},
                                                      {INT32_MAX, 1},
                                                      {INT32_MIN, 1},
                                                      {1, INT32_MAX},
                                                      {INT32_MAX, INT32_MIN}};
    // Pairs start right at settingsSize, since this target has no control byte. Input of
    // settingsSize + 20 bytes adds two pairs; the last 4 bytes are too few for a third.
    for (size_t at = settingsSize; at + 8 <= size && times.size() < 64; at += 8) {
        int32_t time, duration;
        std::memcpy(&time, data + at, 4);
        std::memcpy(&duration, data + at + 4, 4);
        times.emplace_back(time, duration);
    }
    // Every pair is rendered in order on one instance, including zero, negative and extreme
    // lengths. Neither the return value nor the result area is checked.
    for (const auto& [time, duration] : times) {
        p.time = p.time2 = time;
        p.duration = p.duration2 = duration;
        plugin.render(settings, p);
    }
    // done runs once, after all renders, and only then is the settings block freed.
    plugin.done(settings);
    FreeSettings(settings);
    return 0;
}
