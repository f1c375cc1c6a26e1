// The stored settings of the sprites effect (9488 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kSpriteCount = 16;
constexpr int kSpriteKeyCount = 16;

// One keyframe: the four corners of the sprite at a time in percent of the
// effect's length. Corners run top-left, top-right, bottom-right, bottom-left
// of the picture, in 480 x 360 stage coordinates.
struct SpriteKey {
    int16_t time;
    int16_t x[4];
    int16_t y[4];
    int16_t unused;
};
static_assert(sizeof(SpriteKey) == 20);
static_assert(offsetof(SpriteKey, time) == 0);
static_assert(offsetof(SpriteKey, x) == 2);
static_assert(offsetof(SpriteKey, y) == 10);
static_assert(offsetof(SpriteKey, unused) == 18);

struct SpritesSettings {
    int32_t changed;
    int32_t reserved;
    char spriteFile[kSpriteCount][256];
    int32_t background;  // 0 input, 1 white, 2 black, other: output left as it is
    int32_t keyCount[kSpriteCount];
    uint32_t transparent[kSpriteCount];  // pixel value that is not drawn
    int32_t useInput[kSpriteCount];      // non-zero: the input image is the texture
    SpriteKey keys[kSpriteCount][kSpriteKeyCount];
    uint32_t spritePixels[kSpriteCount];  // handles of the loaded pictures
    uint32_t edgeTable;                   // handle of the rasterizer's edge table
};
static_assert(sizeof(SpritesSettings) == 9488);
static_assert(offsetof(SpritesSettings, spriteFile) == 8);
static_assert(offsetof(SpritesSettings, background) == 4104);
static_assert(offsetof(SpritesSettings, keyCount) == 4108);
static_assert(offsetof(SpritesSettings, transparent) == 4172);
static_assert(offsetof(SpritesSettings, useInput) == 4236);
static_assert(offsetof(SpritesSettings, keys) == 4300);
static_assert(offsetof(SpritesSettings, spritePixels) == 9420);
static_assert(offsetof(SpritesSettings, edgeTable) == 9484);
