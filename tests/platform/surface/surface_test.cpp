#include "platform/surface/surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/surface/dc.h"

namespace {

// Pixel i holds i + 1.
void Number(Surface& s) {
    for (int i = 0; i < s.Width() * s.Height(); ++i) s.Pixels()[i] = static_cast<uint32_t>(i + 1);
}

std::vector<uint32_t> All(const Surface& s) {
    return {s.Pixels(), s.Pixels() + s.Width() * s.Height()};
}

TEST(Surface, NewSurfacesAreBlackAndBadSizesAreInvalid) {
    Surface s(3, 2);
    EXPECT_TRUE(s.Valid());
    EXPECT_EQ(All(s), std::vector<uint32_t>(6, 0));
    EXPECT_FALSE(Surface(0, 5).Valid());
    EXPECT_FALSE(Surface(-1, 5).Valid());
    EXPECT_FALSE(Surface(1 << 16, 1 << 16).Valid());
}

TEST(Surface, BitBltCopiesExactlyAndClipsAgainstBothSurfaces) {
    Surface src(4, 3);
    Number(src);
    struct Case {
        int x, y, w, h, sx, sy;
        std::vector<uint32_t> expected;  // the 3 x 2 destination afterwards
    };
    const std::vector<Case> cases = {
        {0, 0, 3, 2, 0, 0, {1, 2, 3, 5, 6, 7}},
        {1, 1, 5, 5, 0, 0, {0, 0, 0, 0, 1, 2}},    // past the destination
        {0, 0, 3, 2, 2, 2, {11, 12, 0, 0, 0, 0}},  // past the source
        {-1, 0, 3, 1, 0, 0, {2, 3, 0, 0, 0, 0}},   // left of the destination
        {0, 0, 2, 2, -1, -1, {0, 0, 0, 0, 1, 0}},  // before the source
        {0, 0, 0, 2, 0, 0, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Surface dst(3, 2);
        EXPECT_TRUE(BitBlt(dst.GetDc(), c.x, c.y, c.w, c.h, src.GetDc(), c.sx, c.sy));
        EXPECT_EQ(All(dst), c.expected) << c.x << "," << c.y << " from " << c.sx << "," << c.sy;
    }
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 1, 1, src.GetDc(), 0, 0));
}

TEST(Surface, StretchBltRepeatsOrDropsPixels) {
    Surface src(2, 2);
    Number(src);
    Surface big(4, 4);
    StretchBlt(big.GetDc(), 0, 0, 4, 4, src.GetDc(), 0, 0, 2, 2);
    EXPECT_EQ(All(big), (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    Surface wide(4, 1);
    Number(wide);
    Surface small(2, 1);
    StretchBlt(small.GetDc(), 0, 0, 2, 1, wide.GetDc(), 0, 0, 4, 1);
    EXPECT_EQ(All(small), (std::vector<uint32_t>{1, 3}));
    // Clipped where the target rectangle leaves the surface.
    Surface clipped(2, 2);
    StretchBlt(clipped.GetDc(), 1, 1, 4, 4, src.GetDc(), 0, 0, 2, 2);
    EXPECT_EQ(All(clipped), (std::vector<uint32_t>{0, 0, 0, 1}));
}

TEST(Surface, FillAndText) {
    Surface s(20, 10);
    FillDc(s.GetDc(), 0x123456);
    EXPECT_EQ(All(s), std::vector<uint32_t>(200, 0x123456));
    TextOutA(s.GetDc(), 0, 0, "I-");
    // "I": a bar of ink in the middle column, paper around it; the cell is 6 x 8.
    EXPECT_EQ(s.Pixels()[2 + 3 * 20], 0x000000u);
    EXPECT_EQ(s.Pixels()[0 + 3 * 20], 0xFFFFFFu);
    EXPECT_EQ(s.Pixels()[2 + 7 * 20], 0xFFFFFFu);
    EXPECT_EQ(s.Pixels()[6 + 3 * 20], 0x000000u);  // the dash
    EXPECT_EQ(s.Pixels()[12], 0x123456u);          // after two cells
    TextOutA(s.GetDc(), 18, 8, "clipped \x01");    // must not write outside
    EXPECT_EQ(ColorRefToPixel(0x123456), 0x563412u);
}

}  // namespace
