/*
 * Reproduces the Scrolling Picture plug-in's window placement: effects are recognised by plug-in
 * name and settings size, their settings block is read in place, and ScrollOffsetAt turns a point
 * in time into the window's offset.
 */
#include "player/motion/scroll_motion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"
#include "plugins/panorama/panorama_settings.h"

namespace {

constexpr char kScrollPluginName[] = "Scrolling Picture";
// The plug-in's largest picture, in pixels (it clamps the factor to fit).
constexpr int64_t kMaxPicturePixels = int64_t{1} << 24;

}  // namespace

bool IsScrollEffect(const TEffect& effect) {
    return effect.plugin && effect.settings &&
           std::strncmp(effect.plugin->info.name, kScrollPluginName,
                        sizeof(effect.plugin->info.name)) == 0 &&
           effect.plugin->info.settingsSize >= static_cast<int32_t>(sizeof(PanoramaSettings));
}

const PanoramaSettings& ScrollSettingsOf(const TEffect& effect) {
    return *reinterpret_cast<const PanoramaSettings*>(effect.settings);
}

bool ScrollsVertically(const PanoramaSettings& settings) {
    return settings.vertical != 0;
}

int64_t ScrollOffsetAt(const PanoramaSettings& settings, int32_t time, int32_t duration,
                       int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    const int64_t pixels = int64_t{width} * height;
    // Factor stays between 1 and the largest picture that fits kMaxPicturePixels; on a 320 x 240
    // output that is 16777216 / 76800 = 218.
    const int64_t factor = std::clamp<int64_t>(settings.factor, 1, kMaxPicturePixels / pixels);
    float t = static_cast<float>(static_cast<double>(time) / static_cast<double>(duration));
    // 0 / 0 gives NaN, read as the start; a zero duration with a positive time gives infinity,
    // clamped to the end.
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    if (!settings.forward) t = 1.0f - t;
    // Factor 3 on a 320-wide horizontal scroll gives range 640, so t = 0.5 puts the window at
    // column 320; the product truncates toward zero.
    const int64_t range = (factor - 1) * (settings.vertical ? height : width);
    return static_cast<int64_t>(static_cast<double>(range) * static_cast<double>(t));
}
