// The stored settings of the scrolling picture (280 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

struct PanoramaSettings {
    int32_t changed;
    int32_t reserved;
    char pictureFile[256];
    int32_t vertical;  // non-zero: scroll vertically
    int32_t forward;   // non-zero: left (top) end to right (bottom) end
    int32_t factor;    // picture length in output widths (heights)
    uint32_t pixels;   // handle of the loaded picture
};
static_assert(sizeof(PanoramaSettings) == 280);
static_assert(offsetof(PanoramaSettings, pictureFile) == 8);
static_assert(offsetof(PanoramaSettings, vertical) == 264);
static_assert(offsetof(PanoramaSettings, forward) == 268);
static_assert(offsetof(PanoramaSettings, factor) == 272);
static_assert(offsetof(PanoramaSettings, pixels) == 276);
