// A ramp wipe instance whose stored settings are the fuzz input. The map
// picture comes from a stand-in loader that succeeds or fails as the input
// says, so both the picture and the noise paths run without touching files.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/images/image_loader.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"

namespace {

// Eleven by five pixels, so every buffer below holds kWidth * kHeight = 55 words.
constexpr int32_t kWidth = 11;
constexpr int32_t kHeight = 5;

// FakeLoadImage returns this value for the current input. It is set from the control byte before
// init, so the plug-in's picture load either succeeds (1) or fails with one of the loader's error
// codes.
int32_t loaderResult = 1;

// Writes a grey ramp of the asked size, as the host's loader would.
int32_t FakeLoadImage(uint32_t* dest, int32_t width, int32_t height, const char* fileName,
                      int32_t flags) {
    // Aborts on any call that breaks the loader's contract: a missing buffer or name, a
    // non-positive size, a name over 255 characters, or flags other than scale plus grey. A bad
    // call therefore shows up as a crash.
    if (!dest || width <= 0 || height <= 0 || !fileName || std::strlen(fileName) > 255 ||
        flags != (LOAD_IMAGE_SCALE | LOAD_IMAGE_GREY))
        std::abort();
    // Any result other than 1 is returned without writing to dest, as a failed load would.
    if (loaderResult != 1) return loaderResult;
    auto* bytes = reinterpret_cast<uint8_t*>(dest);
    // Treats dest as bytes and fills only width * height of them, one grey byte per pixel, each i
    // * 37 cut to 8 bits: pixel 7 gets 259 mod 256 = 3.
    for (int32_t i = 0; i < width * height; ++i) bytes[i] = static_cast<uint8_t>(i * 37);
    return 1;
}

TPlugin& Plugin() {
    // The plug-in is loaded once per process and kept. A failed load aborts, since no input could
    // run without it.
    static TPlugin* plugin = [] {
        auto* p = new TPlugin();
        p->path = std::string(CW_PLUGIN_DIR) + "rampwipe.so";
        if (p->Load(FakeLoadImage, ImageFilter) != 1) std::abort();
        return p;
    }();
    return *plugin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPlugin& plugin = Plugin();
    const size_t settingsSize = static_cast<size_t>(plugin.info.settingsSize);
    PluginSettings* settings = AllocateSettings(plugin.info.settingsSize);
    // Input shorter than the block fills only its front, and longer input is cut at settingsSize.
    std::memcpy(settings, data, std::min(size, settingsSize));
    // The byte right after the settings is the control byte: bits 0-1 pick the loader result, bit
    // 2 asks for a second init and bit 3 for a render after done. With no such byte all are 0.
    const uint8_t control = size > settingsSize ? data[settingsSize] : 0;
    static const int32_t kResults[] = {1, LOAD_IMAGE_NOT_OPENED, LOAD_IMAGE_NOT_DECODED, 0};
    // For example, control 0x06 gives index 2, LOAD_IMAGE_NOT_DECODED, and also sets bit 2.
    loaderResult = kResults[control & 3];

    // Output starts as 1s and the two fader sources as 2s and 3s.
    std::vector<uint32_t> out(kWidth * kHeight, 1), a(kWidth * kHeight, 2), b(kWidth * kHeight, 3);
    RenderParams p{};
    p.width = kWidth;
    p.height = kHeight;
    p.format = 2;
    // init gets only the size and format; the pixel pointers are set after it.
    plugin.init(settings, p);
    if (control & 4) plugin.init(settings, p);  // again without done: the map is reused
    // Output and input point at one buffer, the frame a fader writes into.
    p.outputPixels = p.inputPixels = reinterpret_cast<intptr_t>(out.data());
    p.sourceAPixels = reinterpret_cast<intptr_t>(a.data());
    p.sourceBPixels = reinterpret_cast<intptr_t>(b.data());
    RenderResult result{};
    p.result = reinterpret_cast<intptr_t>(&result);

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
    // Further (time, duration) pairs come from 8-byte groups after the control byte. Reading stops
    // when the input ends or 64 pairs exist; with 13 fixed pairs, that allows at most 51 from the
    // input.
    for (size_t at = settingsSize + 1; at + 8 <= size && times.size() < 64; at += 8) {
        int32_t time, duration;
        std::memcpy(&time, data + at, 4);
        std::memcpy(&duration, data + at + 4, 4);
        times.emplace_back(time, duration);
    }
    for (const auto& [time, duration] : times) {
        // time2 and duration2 carry copies of time and duration.
        p.time = p.time2 = time;
        p.duration = p.duration2 = duration;
        plugin.render(settings, p);
    }
    plugin.done(settings);
    if (control & 8) plugin.render(settings, p);  // after done: no map
    FreeSettings(settings);
    return 0;
}
