// Where the Sprites plug-in draws a sprite's corners on a frame, computed as
// the plug-in computes them: the keyframe search at time T (percent of the
// effect), then stage coordinates mapped onto the output.
#pragma once

#include <array>
#include <cstdint>

class TEffect;
struct SpritesSettings;

struct SpriteCorner {
    int64_t x = 0;
    int64_t y = 0;
};
using SpriteCorners = std::array<SpriteCorner, 4>;

// True for an effect of the Sprites plug-in whose settings block holds its
// whole stored layout.
bool IsSpritesEffect(const TEffect& effect);
const SpritesSettings& SpritesSettingsOf(const TEffect& effect);

// The plug-in's keyframe time T at plug-in time `time` of `duration`.
float SpriteKeyTime(int32_t time, int32_t duration);

// Sprite `sprite`'s four output corners at keyframe time T on a width x
// height output.
SpriteCorners SpriteCornersAt(const SpritesSettings& settings, int sprite, float keyTime,
                              int32_t width, int32_t height);

// The corners a stage point of a key maps to (the key's own corners).
SpriteCorners SpriteKeyCorners(const SpritesSettings& settings, int sprite, int key, int32_t width,
                               int32_t height);

// Sprites the plug-in draws (a picture named) and the keys of each in use.
bool SpriteIsDrawn(const SpritesSettings& settings, int sprite);
int SpriteKeyCount(const SpritesSettings& settings, int sprite);
int32_t SpriteKeyPercent(const SpritesSettings& settings, int sprite, int key);
