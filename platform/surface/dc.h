// Device contexts over 32-bit surfaces: the drawing operations the player and
// the plug-ins rely on. A Dc names pixels it does not own.
#pragma once

#include <cstdint>

struct Dc {
    uint32_t* pixels = nullptr;  // width x height, rows from the top, 0x00RRGGBB
    int32_t width = 0;
    int32_t height = 0;
};

// Exact copy of a w x h rectangle from src (sx, sy) to dst (x, y), clipped
// against both surfaces. Returns false when either context is missing.
bool BitBlt(Dc* dst, int x, int y, int w, int h, const Dc* src, int sx, int sy);

// Maps the whole source rectangle onto the whole destination rectangle by
// repeating or dropping pixels (nearest), clipped against both surfaces.
bool StretchBlt(Dc* dst, int x, int y, int w, int h, const Dc* src, int sx, int sy, int sw, int sh);

// Sets every pixel of the context to the colour (0x00RRGGBB).
void FillDc(Dc* dc, uint32_t color);

// Draws text with the built-in 5 x 7 font in 6 x 8 cells: black on an
// opaque white background, as a fresh context draws text. Clipped.
void TextOutA(Dc* dc, int x, int y, const char* text);

// A Windows colour value (0x00BBGGRR) as a pixel (0x00RRGGBB).
inline uint32_t ColorRefToPixel(uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
