/*
 * Converts 0x00RRGGBB frames into YUV 4:2:0 planes with nearest-neighbour scaling. ScaleToYuvPlain
 * computes each sample directly from the mapped source pixels, and YuvScaler::Scale produces the
 * same bytes with less work. Map caches the column and row mappings for a pair of sizes. Scale
 * then converts each source pixel's luma once, copies output rows that map to the same source row,
 * repeats samples for whole-number enlargements, and for even enlargements takes chroma per source
 * pixel; every chroma sample comes from the sum of the four pixels it covers.
 */
#include "yuv_scaler.h"

#include <cstring>

namespace {

// BT.709 in limited range, coefficients x 256.
int Red(uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
int Green(uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
int Blue(uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

// The source index that output index i of n maps to from a source of m.
int32_t Nearest(int64_t i, int64_t n, int64_t m) {
    // i x m / n rounded down: output column 7 of 1280 from a 320-wide source reads column 7 x 320
    // / 1280 = 1. The 64-bit product keeps large sizes from overflowing.
    return static_cast<int32_t>(i * m / n);
}

template <int K>
void RepeatEach(const uint8_t* from, int count, uint8_t* to) {
    for (int x = 0; x < count; ++x)
        for (int j = 0; j < K; ++j) to[x * K + j] = from[x];
}

// Each of count bytes k times over: a row of a whole-number enlargement.
void Repeat(const uint8_t* from, int count, int k, uint8_t* to) {
    // The output must hold count x k bytes, and k = 1 is a straight copy.
    switch (k) {
        case 1:
            std::memcpy(to, from, static_cast<size_t>(count));
            break;
        case 2:
            RepeatEach<2>(from, count, to);
            break;
        case 4:
            RepeatEach<4>(from, count, to);
            break;
        default:
            for (int x = 0; x < count; ++x)
                std::memset(to + x * k, from[x], static_cast<size_t>(k));
            break;
    }
}

}  // namespace

// The weights sum to 220, so black gives 16 + (128 >> 8) = 16 and white gives 16 + ((220 x 255 +
// 128) >> 8) = 16 + 219 = 235.
uint8_t LumaOf(uint32_t pixel) {
    return static_cast<uint8_t>(
        16 + ((47 * Red(pixel) + 157 * Green(pixel) + 16 * Blue(pixel) + 128) >> 8));
}

// The sums of four pixels reach 4 x 255, so the shift by 10 divides by four and by the 256 scale
// at once. The weights sum to zero, so any grey gives 128, while pure blue gives 128 + ((112 x
// 1020 + 512) >> 10) = 240.
uint8_t BlueDifferenceOf(int r, int g, int b) {
    return static_cast<uint8_t>(128 + ((-26 * r - 86 * g + 112 * b + 512) >> 10));
}

// The weights again sum to zero (112 - 102 - 10), so greys give 128.
uint8_t RedDifferenceOf(int r, int g, int b) {
    return static_cast<uint8_t>(128 + ((112 * r - 102 * g - 10 * b + 512) >> 10));
}

void ScaleToYuvPlain(const uint32_t* pixels, int width, int height, const YuvPlanes& out) {
    // The source pixel under output x, y, through the same mapping that Scale caches.
    auto at = [&](int x, int y) {
        return pixels[static_cast<size_t>(Nearest(y, out.height, height)) * width +
                      Nearest(x, out.width, width)];
    };
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.y[static_cast<size_t>(y) * out.yStride + x] = LumaOf(at(x, y));
    // Each chroma sample sums the four output pixels of its 2 x 2 block; k's low bit picks the
    // column and its high bit the row.
    for (int cy = 0; cy < out.height / 2; ++cy) {
        for (int cx = 0; cx < out.width / 2; ++cx) {
            int r = 0, g = 0, b = 0;
            for (int k = 0; k < 4; ++k) {
                const uint32_t p = at(2 * cx + (k & 1), 2 * cy + (k >> 1));
                r += Red(p);
                g += Green(p);
                b += Blue(p);
            }
            out.u[static_cast<size_t>(cy) * out.uStride + cx] = BlueDifferenceOf(r, g, b);
            out.v[static_cast<size_t>(cy) * out.vStride + cx] = RedDifferenceOf(r, g, b);
        }
    }
}

// Recomputes only when the source or output size changes; strides are left out of the check
// because the mappings do not depend on them.
void YuvScaler::Map(int width, int height, const YuvPlanes& out) {
    if (width == sourceWidth_ && height == sourceHeight_ && out.width == outWidth_ &&
        out.height == outHeight_)
        return;
    columns_.resize(static_cast<size_t>(out.width));
    rows_.resize(static_cast<size_t>(out.height));
    for (int x = 0; x < out.width; ++x) columns_[x] = Nearest(x, out.width, width);
    for (int y = 0; y < out.height; ++y) rows_[y] = Nearest(y, out.height, height);
    const size_t count = static_cast<size_t>(width) * height;
    luma_.resize(count);
    // An enlargement by even whole numbers puts every 2 x 2 block of the
    // output inside one source pixel: chroma per source pixel then serves.
    evenEnlargement_ = out.width % (2 * width) == 0 && out.height % (2 * height) == 0;
    blueDifference_.resize(evenEnlargement_ ? count : 0);
    redDifference_.resize(evenEnlargement_ ? count : 0);
    sourceWidth_ = width;
    sourceHeight_ = height;
    outWidth_ = out.width;
    outHeight_ = out.height;
}

void YuvScaler::Scale(const uint32_t* pixels, int width, int height, const YuvPlanes& out) {
    Map(width, height, out);
    // Locals throughout: stores through byte pointers would otherwise make
    // the compiler reload every member on each pixel.
    const int outWidth = out.width;
    const int chromaWidth = out.width / 2;
    const int32_t* columns = columns_.data();
    const int32_t* rows = rows_.data();
    uint8_t* luma = luma_.data();
    const size_t count = static_cast<size_t>(width) * height;
    // Luma of every source pixel is computed once, not once per output pixel.
    for (size_t i = 0; i < count; ++i) luma[i] = LumaOf(pixels[i]);

    // For a whole-number width ratio k, Nearest gives x / k, so repeating each sample k times
    // matches the column map; 1280 / 320 gives 4, and 0 means the column map is used instead.
    const int lumaRepeat = outWidth % width == 0 ? outWidth / width : 0;
    for (int y = 0; y < out.height; ++y) {
        uint8_t* row = out.y + static_cast<size_t>(y) * out.yStride;
        // Output rows from the same source row are identical, so the row above is copied.
        if (y > 0 && rows[y] == rows[y - 1]) {
            std::memcpy(row, row - out.yStride, static_cast<size_t>(outWidth));
            continue;
        }
        const uint8_t* from = luma + static_cast<size_t>(rows[y]) * width;
        if (lumaRepeat > 0) {
            Repeat(from, width, lumaRepeat, row);
        } else {
            for (int x = 0; x < outWidth; ++x) row[x] = from[columns[x]];
        }
    }

    if (evenEnlargement_) {
        uint8_t* blue = blueDifference_.data();
        uint8_t* red = redDifference_.data();
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = pixels[i];
            // Each channel is multiplied by 4 to stand for the sum of four equal pixels that
            // BlueDifferenceOf expects, which keeps the bytes equal to ScaleToYuvPlain.
            blue[i] = BlueDifferenceOf(4 * Red(p), 4 * Green(p), 4 * Blue(p));
            red[i] = RedDifferenceOf(4 * Red(p), 4 * Green(p), 4 * Blue(p));
        }
    }
    for (int cy = 0; cy < out.height / 2; ++cy) {
        uint8_t* u = out.u + static_cast<size_t>(cy) * out.uStride;
        uint8_t* v = out.v + static_cast<size_t>(cy) * out.vStride;
        const int32_t top = rows[2 * cy];
        const int32_t bottom = rows[2 * cy + 1];
        // A chroma row whose two source rows match the previous pair is identical to it.
        if (cy > 0 && top == rows[2 * cy - 2] && bottom == rows[2 * cy - 1]) {
            std::memcpy(u, u - out.uStride, static_cast<size_t>(chromaWidth));
            std::memcpy(v, v - out.vStride, static_cast<size_t>(chromaWidth));
            continue;
        }
        if (evenEnlargement_) {
            const size_t at = static_cast<size_t>(top) * width;
            // Each source pixel's chroma is repeated chromaWidth / width times, for example 640 /
            // 320 = 2.
            Repeat(blueDifference_.data() + at, width, chromaWidth / width, u);
            Repeat(redDifference_.data() + at, width, chromaWidth / width, v);
            continue;
        }
        const uint32_t* upper = pixels + static_cast<size_t>(top) * width;
        const uint32_t* lower = pixels + static_cast<size_t>(bottom) * width;
        // The -1 start forces the first computation; neighbouring chroma samples that map to the
        // same two columns reuse the last result.
        int32_t lastLeft = -1, lastRight = -1;
        uint8_t lastU = 0, lastV = 0;
        for (int cx = 0; cx < chromaWidth; ++cx) {
            const int32_t left = columns[2 * cx];
            const int32_t right = columns[2 * cx + 1];
            if (left != lastLeft || right != lastRight) {
                const uint32_t p0 = upper[left], p1 = upper[right];
                const uint32_t p2 = lower[left], p3 = lower[right];
                const int r = Red(p0) + Red(p1) + Red(p2) + Red(p3);
                const int g = Green(p0) + Green(p1) + Green(p2) + Green(p3);
                const int b = Blue(p0) + Blue(p1) + Blue(p2) + Blue(p3);
                lastU = BlueDifferenceOf(r, g, b);
                lastV = RedDifferenceOf(r, g, b);
                lastLeft = left;
                lastRight = right;
            }
            u[cx] = lastU;
            v[cx] = lastV;
        }
    }
}
