// A small plug-in for tests, compiled once per variant:
//   TEST_VERSION, TEST_KIND      what pluginto reports
//   TEST_NAME                    the display name
//   TEST_SKIP_NEWDATA            no newdata export under any name
//   TEST_UNDERSCORE              render as "_render", newdata as "newdata_"
//   TEST_NO_ICON                 no icon
//   TEST_SINGLE_SLOTS            file-name slots after the one picture slot
//   TEST_TINT                    an effect draws its colour XOR this (a "rebuild")
// Effects fill their output with the colour at settings offset 264; faders
// take source A left of the wipe line and source B right of it. Every render
// appends its time word to an exported log.
#include <cstring>

#include "plugin_interface/plugin_interface.h"

#ifndef TEST_VERSION
#define TEST_VERSION 25
#endif
#ifndef TEST_KIND
#define TEST_KIND 1
#endif
#ifndef TEST_NAME
#define TEST_NAME "Test Effect"
#endif
#ifndef TEST_TINT
#define TEST_TINT 0
#endif
#ifndef TEST_SINGLE_SLOTS
#define TEST_SINGLE_SLOTS 0
#endif

namespace {

constexpr int32_t kSettingsSize = 8 + 256 * (1 + TEST_SINGLE_SLOTS) + 16;

struct TestSettings {
    int32_t changed;
    int32_t reserved;
    char slots[1 + TEST_SINGLE_SLOTS][256];  // one picture slot, then the single slots
    uint32_t colour;
    int32_t initCount;
    int32_t doneCount;
    int32_t renderCount;
};
static_assert(sizeof(TestSettings) == kSettingsSize);

LoadImageProc hostLoadImage = nullptr;

}  // namespace

extern "C" {

PLUGIN_EXPORT int32_t testRenderLog[1024];
PLUGIN_EXPORT int32_t testRenderCount = 0;
PLUGIN_EXPORT int32_t testHandshakeCount = 0;

PLUGIN_EXPORT void pluginto(int32_t* version, int32_t* kind) {
    *version = TEST_VERSION;
    *kind = TEST_KIND;
}

PLUGIN_EXPORT PluginInfo* handshake(PluginInfo* info, LoadImageProc loadImage, ImageFilterProc) {
    ++testHandshakeCount;
    std::memset(info, 0, sizeof(*info));
    std::strcpy(info->name, TEST_NAME);
    std::strcpy(info->category, TEST_KIND == 2 ? "Fader" : "Default");
    info->settingsSize = kSettingsSize;
    info->layoutTag = PLUGIN_LAYOUT_TAG;
    info->pictureSlots = 1;
    info->singleSlots = TEST_SINGLE_SLOTS;
    hostLoadImage = loadImage;
    return info;
}

PLUGIN_EXPORT int32_t aboutdialog(int32_t, void*, int32_t) {
    return 1;
}
PLUGIN_EXPORT int32_t editdialog(int32_t, int32_t, int32_t, int32_t) {
    return 0;
}

#ifndef TEST_SKIP_NEWDATA
#ifdef TEST_UNDERSCORE
PLUGIN_EXPORT void NewData(PluginSettings* settings) __asm__("newdata_");
PLUGIN_EXPORT void NewData(PluginSettings* settings)
#else
PLUGIN_EXPORT void newdata(PluginSettings* settings)
#endif
{
    auto* s = reinterpret_cast<TestSettings*>(settings);
    s->changed = 1;
    s->reserved = 1;
    s->colour = 0x00FF0000;
}
#endif

PLUGIN_EXPORT void init(PluginSettings* settings, RenderParams) {
    ++reinterpret_cast<TestSettings*>(settings)->initCount;
}

#ifdef TEST_UNDERSCORE
PLUGIN_EXPORT int32_t Render(PluginSettings* settings, RenderParams p) __asm__("_render");
PLUGIN_EXPORT int32_t Render(PluginSettings* settings, RenderParams p)
#else
PLUGIN_EXPORT int32_t render(PluginSettings* settings, RenderParams p)
#endif
{
    auto* s = reinterpret_cast<TestSettings*>(settings);
    ++s->renderCount;
    if (testRenderCount < 1024) testRenderLog[testRenderCount++] = static_cast<int32_t>(p.time);
    auto* out = reinterpret_cast<uint32_t*>(p.outputPixels);
    const int64_t n = static_cast<int64_t>(p.width) * p.height;
    if (TEST_KIND == 2) {
        const auto* a = reinterpret_cast<const uint32_t*>(p.sourceAPixels);
        const auto* b = reinterpret_cast<const uint32_t*>(p.sourceBPixels);
        const int64_t line = p.duration > 0 ? p.width * p.time / p.duration : p.width;
        for (int64_t i = 0; i < n; ++i) out[i] = (i % p.width) < line ? b[i] : a[i];
    } else {
        for (int64_t i = 0; i < n; ++i) out[i] = s->colour ^ TEST_TINT;
    }
    return 1;
}

PLUGIN_EXPORT void done(PluginSettings* settings) {
    ++reinterpret_cast<TestSettings*>(settings)->doneCount;
}

#ifndef TEST_NO_ICON
PLUGIN_EXPORT extern const PluginIcon pluginicon;
const PluginIcon pluginicon = {32, 32, {0x00FF00FF}};
#endif

}  // extern "C"
