/*
 * Pixel operations over Dc views: an exact rectangle copy, a nearest-neighbour scaled copy and a
 * fill of the whole surface. Each one first checks that its contexts are usable and treats an
 * empty rectangle as done. Clipping is done in 64-bit arithmetic, so offsets and sizes near the
 * int limits cannot overflow. StretchBlt passes requests of equal size to BitBlt.
 */
#include "platform/surface/dc.h"

#include <algorithm>
#include <cstring>

namespace {

// A context with no pixels or a non-positive side has nothing to read or write, and a null pointer
// counts as unusable.
bool Usable(const Dc* dc) {
    return dc && dc->pixels && dc->width > 0 && dc->height > 0;
}

}  // namespace

bool BitBlt(Dc* dst, int x, int y, int w, int h, const Dc* src, int sx, int sy) {
    if (!dst || !src) return false;
    // Having nothing to draw still counts as success; only a missing context returns false.
    if (!Usable(dst) || !Usable(src) || w <= 0 || h <= 0) return true;
    // Clip the rectangle so that both the destination and the source stay inside.
    int64_t left = std::max<int64_t>({0, -static_cast<int64_t>(x), -static_cast<int64_t>(sx)});
    int64_t top = std::max<int64_t>({0, -static_cast<int64_t>(y), -static_cast<int64_t>(sy)});
    int64_t right = std::min<int64_t>(
        {w, static_cast<int64_t>(dst->width) - x, static_cast<int64_t>(src->width) - sx});
    int64_t bottom = std::min<int64_t>(
        {h, static_cast<int64_t>(dst->height) - y, static_cast<int64_t>(src->height) - sy});
    // Example: with x = -3, sx = 0, w = 10, a destination 8 wide and a source 20 wide, left = 3
    // and right = min(10, 11, 20) = 10. So 7 pixels per row land at destination column 0, taken
    // from source column 3.
    if (left >= right || top >= bottom) return true;
    const size_t count = static_cast<size_t>(right - left);
    for (int64_t row = top; row < bottom; ++row) {
        uint32_t* to = dst->pixels + (y + row) * dst->width + (x + left);
        const uint32_t* from = src->pixels + (sy + row) * src->width + (sx + left);
        // memmove allows the two spans of one row to overlap, as when copying within one surface.
        std::memmove(to, from, count * sizeof(uint32_t));
    }
    return true;
}

bool StretchBlt(Dc* dst, int x, int y, int w, int h, const Dc* src, int sx, int sy, int sw,
                int sh) {
    if (!dst || !src) return false;
    if (!Usable(dst) || !Usable(src) || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return true;
    if (w == sw && h == sh) return BitBlt(dst, x, y, w, h, src, sx, sy);
    const int64_t y0 = std::max<int64_t>(0, -static_cast<int64_t>(y));
    const int64_t y1 = std::min<int64_t>(h, static_cast<int64_t>(dst->height) - y);
    const int64_t x0 = std::max<int64_t>(0, -static_cast<int64_t>(x));
    const int64_t x1 = std::min<int64_t>(w, static_cast<int64_t>(dst->width) - x);
    for (int64_t row = y0; row < y1; ++row) {
        // The source row comes from truncating division: h = 4 and sh = 2 give source rows sy, sy,
        // sy + 1, sy + 1. A source pixel outside the source surface is skipped, and the
        // destination pixel keeps its value.
        const int64_t srcRow = sy + row * sh / h;
        if (srcRow < 0 || srcRow >= src->height) continue;
        uint32_t* to = dst->pixels + (y + row) * dst->width + x;
        const uint32_t* from = src->pixels + srcRow * src->width;
        for (int64_t col = x0; col < x1; ++col) {
            const int64_t srcCol = sx + col * sw / w;
            if (srcCol < 0 || srcCol >= src->width) continue;
            to[col] = from[srcCol];
        }
    }
    return true;
}

void FillDc(Dc* dc, uint32_t color) {
    if (!Usable(dc)) return;
    std::fill_n(dc->pixels, static_cast<size_t>(dc->width) * dc->height, color);
}
