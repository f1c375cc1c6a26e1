/*
 * Recomputes where the Sprites plug-in puts a sprite: SpriteKeyTime turns plug-in time into a key
 * percent, sprite_path::StageCorners gives the stage corners at that percent, and ToOutputCorners
 * scales them by width / 160 and height / 120 onto the output. SpriteKeyCorners maps a key's
 * stored corners the same way, and the other helpers read the settings block in place.
 */
#include "player/motion/sprite_motion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"
#include "plugins/sprites/sprite_path.h"
#include "plugins/sprites/sprites_settings.h"

namespace {

constexpr char kSpritesPluginName[] = "Sprites";
SpriteCorners ToOutputCorners(const float sx[4], const float sy[4], int32_t width, int32_t height) {
    // Scale per stage unit: a 320 x 240 output gives xs = ys = 2.
    const float xs = static_cast<float>(width) / 160;
    const float ys = static_cast<float>(height) / 120;
    SpriteCorners corners;
    for (int c = 0; c < 4; ++c)
        corners[static_cast<size_t>(c)] = {sprite_path::ToOutput(sx[c], 160, xs),
                                           sprite_path::ToOutput(sy[c], 120, ys)};
    return corners;
}

}  // namespace

bool IsSpritesEffect(const TEffect& effect) {
    return effect.plugin && effect.settings &&
           std::strncmp(effect.plugin->info.name, kSpritesPluginName,
                        sizeof(effect.plugin->info.name)) == 0 &&
           effect.plugin->info.settingsSize >= static_cast<int32_t>(sizeof(SpritesSettings));
}

const SpritesSettings& SpritesSettingsOf(const TEffect& effect) {
    return *reinterpret_cast<const SpritesSettings*>(effect.settings);
}

float SpriteKeyTime(int32_t time, int32_t duration) {
    // Percent of the span: time 250 of duration 1000 gives 25.0.
    return static_cast<float>(static_cast<double>(time) * 100 / static_cast<double>(duration));
}

SpriteCorners SpriteCornersAt(const SpritesSettings& settings, int sprite, float keyTime,
                              int32_t width, int32_t height) {
    float sx[4], sy[4];
    sprite_path::StageCorners(settings, sprite, keyTime, sx, sy);
    return ToOutputCorners(sx, sy, width, height);
}

SpriteCorners SpriteKeyCorners(const SpritesSettings& settings, int sprite, int key, int32_t width,
                               int32_t height) {
    // The key's stored corners, with no interpolation between keys.
    const SpriteKey& k = settings.keys[sprite][key];
    float sx[4], sy[4];
    for (int c = 0; c < 4; ++c) {
        sx[c] = k.x[c];
        sy[c] = k.y[c];
    }
    return ToOutputCorners(sx, sy, width, height);
}

bool SpriteIsDrawn(const SpritesSettings& settings, int sprite) {
    return settings.spriteFile[sprite][0] != 0;
}

int SpriteKeyCount(const SpritesSettings& settings, int sprite) {
    // A negative or oversized stored count is pinned to 0..kSpriteKeyCount, so loops over keys
    // stay within that bound.
    return std::clamp(settings.keyCount[sprite], 0, kSpriteKeyCount);
}

int32_t SpriteKeyPercent(const SpritesSettings& settings, int sprite, int key) {
    return settings.keys[sprite][key].time;
}
