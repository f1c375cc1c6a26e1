// The scaler against its plain oracle, the display's stretch and the
// colour formula.
#include "platform/video/yuv_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/surface/dc.h"

namespace {

// Three planes with padding bytes on each row, filled with 0xEE, and the tests compare whole
// vectors padding included. A scaler that writes past the picture width therefore shows up as a
// mismatch. Chroma planes are half size, rounded down: 962x722 with padding 3 gives rows of 484
// bytes holding 481 samples.
struct Planes {
    Planes(int w, int h, int padding = 0)
        : y(static_cast<size_t>(w + padding) * h, 0xEE),
          u(static_cast<size_t>(w / 2 + padding) * (h / 2), 0xEE),
          v(static_cast<size_t>(w / 2 + padding) * (h / 2), 0xEE) {
        view.y = y.data();
        view.u = u.data();
        view.v = v.data();
        view.yStride = w + padding;
        view.uStride = view.vStride = w / 2 + padding;
        view.width = w;
        view.height = h;
    }
    std::vector<uint8_t> y, u, v;
    YuvPlanes view;
};

// Seeded 24-bit pixels with the top byte zero. A seed always gives the same picture, so a failure
// can be repeated.
std::vector<uint32_t> Random(int w, int h, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (uint32_t& p : pixels) p = random() & 0xFFFFFF;
    return pixels;
}

TEST(YuvScalerTest, GivesThePlainBytesForEverySize) {
    struct Case {
        int sw, sh, w, h;
    };
    const Case cases[] = {
        {320, 240, 1280, 960},  // the default: whole numbers, chroma per pixel
        {320, 240, 640, 480},   {320, 240, 320, 240}, {320, 240, 960, 720},
        {320, 240, 800, 600},    // 2.5 times
        {320, 240, 1920, 1080},  // different in each direction
        {320, 240, 160, 120},    // smaller
        {320, 240, 962, 722},   {7, 5, 16, 16},       {320, 240, 2, 2},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> source = Random(c.sw, c.sh, static_cast<uint32_t>(c.w));
        Planes plain(c.w, c.h, 3), fast(c.w, c.h, 3);
        ScaleToYuvPlain(source.data(), c.sw, c.sh, plain.view);
        YuvScaler scaler;
        // Twice: the second frame reuses the first one's maps.
        scaler.Scale(source.data(), c.sw, c.sh, fast.view);
        // Seeded from the target height, so it differs from the first frame only when width and
        // height differ; for 16x16 both frames are the same.
        const std::vector<uint32_t> next = Random(c.sw, c.sh, static_cast<uint32_t>(c.h));
        scaler.Scale(next.data(), c.sw, c.sh, fast.view);
        ScaleToYuvPlain(next.data(), c.sw, c.sh, plain.view);
        const std::string name = std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " +
                                 std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_EQ(fast.y, plain.y) << name;
        EXPECT_EQ(fast.u, plain.u) << name;
        EXPECT_EQ(fast.v, plain.v) << name;
    }
}

TEST(YuvScalerTest, MapsPixelsAsTheDisplaysStretchDoes) {
    std::vector<uint32_t> source = Random(320, 240, 7);
    Dc from{source.data(), 320, 240};
    for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1280, 960}, std::pair{250, 190}}) {
        std::vector<uint32_t> stretched(static_cast<size_t>(w) * h);
        Dc to{stretched.data(), w, h};
        StretchBlt(&to, 0, 0, w, h, &from, 0, 0, 320, 240);
        // There is no padding here, so the luma stride equals the width and index i names the same
        // pixel in both outputs.
        Planes out(w, h);
        YuvScaler().Scale(source.data(), 320, 240, out.view);
        for (size_t i = 0; i < stretched.size(); ++i)
            ASSERT_EQ(out.y[i], LumaOf(stretched[i])) << w << "x" << h << " at " << i;
    }
}

TEST(YuvScalerTest, ConvertsColoursAsBt709LimitedRange) {
    for (uint32_t pixel :
         {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0x808080u, 0xFFC040u, 0x102030u}) {
        // Reference BT.709 in fractions of one: Y is the weighted sum, Cb and Cr are the scaled
        // differences. They map to limited range as 16 + 219Y and 128 + 224C, so white gives 235
        // and black gives 16.
        const double r = (pixel >> 16 & 0xFF) / 255.0, g = (pixel >> 8 & 0xFF) / 255.0,
                     b = (pixel & 0xFF) / 255.0;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        const double cb = (b - y) / 1.8556, cr = (r - y) / 1.5748;
        const int ri = static_cast<int>(pixel >> 16 & 0xFF),
                  gi = static_cast<int>(pixel >> 8 & 0xFF), bi = static_cast<int>(pixel & 0xFF);
        EXPECT_NEAR(LumaOf(pixel), 16 + 219 * y, 1.0) << std::hex << pixel;
        // The chroma functions are given each component four times over, 0 to 1020 for 0 to 255,
        // so the same single pixel is expected. A tolerance of 1 allows for rounding.
        EXPECT_NEAR(BlueDifferenceOf(4 * ri, 4 * gi, 4 * bi), 128 + 224 * cb, 1.0)
            << std::hex << pixel;
        EXPECT_NEAR(RedDifferenceOf(4 * ri, 4 * gi, 4 * bi), 128 + 224 * cr, 1.0)
            << std::hex << pixel;
    }
    EXPECT_EQ(LumaOf(0x000000), 16);
    EXPECT_EQ(LumaOf(0xFFFFFF), 235);
    // Grey has equal components, so both differences are 0 and land on 128.
    EXPECT_EQ(BlueDifferenceOf(1020, 1020, 1020), 128);
    EXPECT_EQ(RedDifferenceOf(0, 0, 0), 128);
}

}  // namespace
