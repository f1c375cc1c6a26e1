// The stored settings of the static background (276 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

struct StaticSettings {
    int32_t changed;
    int32_t reserved;
    char pictureFile[256];
    int32_t color;       // Windows colour 0x00BBGGRR
    int32_t usePicture;  // non-zero: show the picture
    uint32_t pixels;     // handle of the loaded picture, width x height pixels
};
static_assert(sizeof(StaticSettings) == 276);
static_assert(offsetof(StaticSettings, pictureFile) == 8);
static_assert(offsetof(StaticSettings, color) == 264);
static_assert(offsetof(StaticSettings, usePicture) == 268);
static_assert(offsetof(StaticSettings, pixels) == 272);
