// The production's pictures that the timeline relies on for their shape:
// seamless scrolls, the credits roll's empty ends and the ordered dither.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "tools/production/pictures.h"

namespace {

Picture Painted(const std::string& name) {
    for (const PictureJob& job : ProductionPictures())
        if (job.name == name) return job.paint();
    ADD_FAILURE() << "no picture " << name;
    return Picture(1, 1);
}

// The mean difference of every channel between columns a and b.
double ColumnStep(const Picture& p, int a, int b) {
    double sum = 0;
    for (int y = 0; y < p.height; ++y)
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(static_cast<int>(p.Get(a, y) >> shift & 0xFF) -
                            static_cast<int>(p.Get(b, y) >> shift & 0xFF));
    return sum / (3.0 * p.height);
}

// A scroll of four screens restarts without a jump: its last screen is its
// first, and the column where the repeat begins follows its neighbour as
// smoothly as columns do elsewhere.
TEST(ProductionPictures, HorizontalScrollsAreSeamless) {
    for (const char* name : {"ridge_far.bmp", "ridge_near.bmp", "clouds.bmp"}) {
        SCOPED_TRACE(name);
        const Picture p = Painted(name);
        ASSERT_EQ(p.width, 4 * 320);
        ASSERT_EQ(p.height, 240);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(p.Get(p.width - 320 + x, y), p.Get(x, y)) << x << ", " << y;
        double steepest = 0;
        for (int x = 1; x < p.width; ++x)
            if (x != 960) steepest = std::max(steepest, ColumnStep(p, x - 1, x));
        EXPECT_LE(ColumnStep(p, 959, 960), steepest);
    }
}

TEST(ProductionPictures, CreditsRollStartsAndEndsOnAnEmptyScreen) {
    const Picture p = Painted("credits.bmp");
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 4 * 240);
    int lit = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool empty = y < 240 || y >= 720;
            if (empty) {
                ASSERT_EQ(p.Get(x, y), 0u) << x << ", " << y;
            }
            lit += p.Get(x, y) != 0;
        }
    EXPECT_GT(lit, 10000);
}

// Every 16 x 16 tile holds each grey level once, and all tiles are alike.
TEST(ProductionPictures, DitherHoldsEveryLevelOncePerTile) {
    const Picture p = Painted("dither.bmp");
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 240);
    for (int ty = 0; ty < 240; ty += 16)
        for (int tx = 0; tx < 320; tx += 16) {
            std::set<uint32_t> levels;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const uint32_t c = p.Get(tx + x, ty + y);
                    const uint32_t v = c & 0xFF;
                    ASSERT_EQ(c, v << 16 | v << 8 | v);
                    ASSERT_EQ(c, p.Get(x, y));
                    levels.insert(v);
                }
            ASSERT_EQ(levels.size(), 256u);
        }
    // Ordered: the four cells of each 2 x 2 block are a quarter of the
    // range apart, so any threshold switches them evenly.
    EXPECT_EQ(BayerLevel(0, 0), 0u);
    EXPECT_EQ(BayerLevel(1, 1), 64u);
    EXPECT_EQ(BayerLevel(1, 0), 128u);
    EXPECT_EQ(BayerLevel(0, 1), 192u);
}

}  // namespace
