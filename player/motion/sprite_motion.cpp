#include "player/motion/sprite_motion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"
#include "plugins/sprites/sprites_settings.h"

namespace {

constexpr char kSpritesPluginName[] = "Sprites";
// The plug-in keeps output coordinates within this.
constexpr float kMaxCoordinate = 1 << 30;

int64_t ToOutput(float stage, float origin, float scale) {
    const float v = (stage - origin) * scale;
    if (std::isnan(v)) return 0;
    return static_cast<int64_t>(std::clamp(v, -kMaxCoordinate, kMaxCoordinate));
}

void StageCorners(const SpritesSettings& s, int i, float t, float sx[4], float sy[4]) {
    const int n = SpriteKeyCount(s, i);
    const SpriteKey* keys = s.keys[i];
    if (n == 0) {
        const float left = 480 / 2 - 480 / 8, right = 480 / 2 + 480 / 8;
        const float top = 360 / 2 - 360 / 8, bottom = 360 / 2 + 360 / 8;
        const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
        std::copy(xs, xs + 4, sx);
        std::copy(ys, ys + 4, sy);
        return;
    }
    auto use = [&](const SpriteKey& k) {
        for (int c = 0; c < 4; ++c) {
            sx[c] = k.x[c];
            sy[c] = k.y[c];
        }
    };
    for (int k = 0; k < n; ++k)
        if (keys[k].time == t) return use(keys[k]);
    const SpriteKey* prev = nullptr;
    for (int k = 0; k < n; ++k)
        if (keys[k].time < t) prev = &keys[k];
    if (!prev) return use(keys[0]);
    const SpriteKey* next = nullptr;
    for (int k = 0; k < n && !next; ++k)
        if (keys[k].time > t) next = &keys[k];
    if (!next) return use(keys[n - 1]);
    const float f = (t - prev->time) / static_cast<float>(next->time - prev->time);
    for (int c = 0; c < 4; ++c) {
        sx[c] = prev->x[c] + f * static_cast<float>(next->x[c] - prev->x[c]);
        sy[c] = prev->y[c] + f * static_cast<float>(next->y[c] - prev->y[c]);
    }
}

SpriteCorners ToOutputCorners(const float sx[4], const float sy[4], int32_t width, int32_t height) {
    const float xs = static_cast<float>(width) / 160;
    const float ys = static_cast<float>(height) / 120;
    SpriteCorners corners;
    for (int c = 0; c < 4; ++c)
        corners[static_cast<size_t>(c)] = {ToOutput(sx[c], 160, xs), ToOutput(sy[c], 120, ys)};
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
    return static_cast<float>(static_cast<double>(time) * 100 / static_cast<double>(duration));
}

SpriteCorners SpriteCornersAt(const SpritesSettings& settings, int sprite, float keyTime,
                              int32_t width, int32_t height) {
    float sx[4], sy[4];
    StageCorners(settings, sprite, keyTime, sx, sy);
    return ToOutputCorners(sx, sy, width, height);
}

SpriteCorners SpriteKeyCorners(const SpritesSettings& settings, int sprite, int key, int32_t width,
                               int32_t height) {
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
    return std::clamp(settings.keyCount[sprite], 0, kSpriteKeyCount);
}

int32_t SpriteKeyPercent(const SpritesSettings& settings, int sprite, int key) {
    return settings.keys[sprite][key].time;
}
