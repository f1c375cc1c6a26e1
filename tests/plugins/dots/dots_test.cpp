#include <algorithm>
#include <random>

#include "plugins/dots/dots_settings.h"
#include "tests/plugins/dots/dots_kernel_frame.h"
#include "tests/plugins/plugin_fixture.h"

namespace {

uint32_t At(const PluginInstance& p, int width, int x, int y) {
    return p.output[y * width + x];
}

bool All(const std::vector<uint32_t>& v, uint32_t value) {
    return std::all_of(v.begin(), v.end(), [&](uint32_t p) { return p == value; });
}

TEST(Dots, NewDataWritesTheDefaults) {
    PluginInstance p("dots.so");
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<DotsSettings>();
    EXPECT_EQ(s->changed, 1);
    EXPECT_EQ(s->reserved, 1);
    EXPECT_EQ(s->lowColor, 0);
    EXPECT_EQ(s->highColor, 0xFFFFFF);
    EXPECT_EQ(s->cellSize, 10);
    EXPECT_EQ(s->bias, 0);
    EXPECT_EQ(s->palette, 0u);
    EXPECT_EQ(s->canvas, 0u);
}

TEST(Dots, BlackInputShowsTheLowColourEverywhere) {
    PluginInstance p("dots.so", 23, 17);
    ASSERT_TRUE(p.Loaded());
    p.Settings<DotsSettings>()->lowColor = 0x102030;
    std::fill(p.input.begin(), p.input.end(), 0xFF000000);  // the fourth byte does not count
    p.Init();
    EXPECT_EQ(p.Render(0, 10), 1);
    EXPECT_TRUE(All(p.output, 0x102030));
}

// A white 10 x 10 cell picks the largest stamp (side 16, radius 6.8) centred on
// the cell's corner at (10, 10) of the canvas; output (x, y) shows stamp pixel
// (x + 3, y + 3). The colours map canvas bytes through the gradient.
TEST(Dots, WhiteCellDrawsTheLargestDotThroughTheGradient) {
    struct Case {
        uint32_t low, high;
        uint32_t centre, corner, edge;  // canvas 255, 94 and 179
    };
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 0xFEFEFE, 0x5D5D5D, 0xB2B2B2},
        {0xFFFFFF, 0x000000, 0x000000, 0xA1A1A1, 0x4C4C4C},  // white down to black: 255 - i
        {0xFF0000, 0x0000FF, 0x0000FE, 0xA1005D, 0x4C00B2},
        {0xAB102030, 0x00102030, 0x102030, 0x102030, 0x102030},  // the top byte is no colour
    };
    for (const Case& c : cases) {
        PluginInstance p("dots.so", 10, 10);
        ASSERT_TRUE(p.Loaded());
        auto* s = p.Settings<DotsSettings>();
        s->lowColor = static_cast<int32_t>(c.low);
        s->highColor = static_cast<int32_t>(c.high);
        std::fill(p.input.begin(), p.input.end(), 0xFFFFFF);
        p.Init();
        p.Render(0, 100);
        SCOPED_TRACE(testing::Message() << std::hex << c.low << " to " << c.high);
        EXPECT_EQ(At(p, 10, 5, 5), c.centre);
        EXPECT_EQ(At(p, 10, 9, 9), c.centre);
        EXPECT_EQ(At(p, 10, 0, 5), c.centre);
        EXPECT_EQ(At(p, 10, 0, 0), c.corner);
        EXPECT_EQ(At(p, 10, 9, 0), c.edge);
        EXPECT_EQ(At(p, 10, 0, 9), c.edge);
        // Neither position nor length changes the picture.
        const std::vector<uint32_t> first = p.output;
        p.Render(77, 5);
        EXPECT_EQ(p.output, first);
    }
}

TEST(Dots, BiasIsAddedToEveryCellIncludingTheExtraOnes) {
    // Left cell white, right cell black; c = 10 on 20 x 10.
    for (const int32_t bias : {0, 128, -765}) {
        PluginInstance p("dots.so", 20, 10);
        ASSERT_TRUE(p.Loaded());
        p.Settings<DotsSettings>()->bias = bias;
        std::fill(p.input.begin(), p.input.end(), 0);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) p.input[y * 20 + x] = 0xFFFFFF;
        p.Init();
        p.Render(0, 1);
        SCOPED_TRACE(bias);
        if (bias == -765) {  // cancels white exactly: nothing is drawn
            EXPECT_TRUE(All(p.output, 0));
            continue;
        }
        // Canvas (19, 10) lies inside the black cell's dot only when the bias
        // gives it one (stamp 20: side 8, radius 3).
        EXPECT_EQ(At(p, 20, 14, 5), bias ? 0xFEFEFEu : 0u);
        EXPECT_EQ(At(p, 20, 5, 5), 0xFEFEFEu);
    }
}

TEST(Dots, CellSizeIsHeldToOneToThirtyTwo) {
    std::mt19937 random(3);
    std::vector<uint32_t> picture(64 * 48);
    for (uint32_t& v : picture) v = static_cast<uint32_t>(random()) & 0xFFFFFF;
    auto run = [&](int32_t cellSize) {
        PluginInstance p("dots.so", 64, 48);
        EXPECT_TRUE(p.Loaded());
        p.Settings<DotsSettings>()->cellSize = cellSize;
        p.input = picture;
        p.Init();
        EXPECT_EQ(p.Render(0, 1), 1);
        return p.output;
    };
    const std::vector<uint32_t> one = run(1), most = run(32);
    // The smallest cells have no stamp big enough to cover a pixel.
    EXPECT_TRUE(All(one, 0));
    EXPECT_FALSE(All(most, 0));
    EXPECT_EQ(run(0), one);
    EXPECT_EQ(run(-7), one);
    EXPECT_EQ(run(33), most);
    EXPECT_EQ(run(0x7FFFFFFF), most);
}

TEST(Dots, DrawsNothingWithoutTheBuffersOfInit) {
    PluginInstance p("dots.so", 8, 8);
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<DotsSettings>();
    // Handles in a stored record are not this run's buffers.
    s->palette = 0x5EED0001;
    s->canvas = 0x5EED0002;
    s->stamps[3] = 0x5EED0003;
    std::fill(p.input.begin(), p.input.end(), 0);
    EXPECT_EQ(p.Render(0, 1), 1);  // render always reports success
    EXPECT_TRUE(All(p.output, 0xDEADBEEF));
    p.Init();
    EXPECT_EQ(p.Render(0, 1), 1);
    EXPECT_TRUE(All(p.output, 0));
    p.Done();
    EXPECT_EQ(s->palette, 0u);
    EXPECT_EQ(s->cellSums, 0u);
    EXPECT_EQ(s->canvas, 0u);
    for (uint32_t stamp : s->stamps) EXPECT_EQ(stamp, 0u);
    std::fill(p.output.begin(), p.output.end(), 0xDEADBEEF);
    EXPECT_EQ(p.Render(0, 1), 1);
    EXPECT_TRUE(All(p.output, 0xDEADBEEF));
}

}  // namespace

namespace {

// The vector forms against the plain one: cell sizes 1 to 32, surfaces whose
// sides are no multiple of the cell, stamps larger than the whole canvas, and
// gradients up, down, flat and between any colours (the vector forms compute
// the palette's entries).
TEST(DotsKernel, VectorPathsGiveThePlainBytes) {
    std::mt19937 random(9);
    struct Case {
        int64_t w, h, c, bias;
        uint32_t low, high;
    };
    const Case cases[] = {
        {320, 240, 10, 0, 0x000000, 0xFFFFFF}, {320, 240, 1, 0, 0xFFFFFF, 0x000000},
        {37, 23, 7, -200, 0xFF0000, 0x0000FF}, {64, 48, 32, 100, 0x123456, 0x123456},
        {5, 3, 32, 0, 0xAB102030, 0x00102030}, {17, 9, 3, 765, 0x01FE80, 0xFE017F},
        {8, 8, 16, -765, 0x000000, 0xFFFFFF},  {1, 1, 2, 0, 0x7F7F7F, 0x808080},
        {41, 13, 4, 12345, 0xFFFFFF, 0xFEFEFE}};
    for (const Case& c : cases) {
        for (int colours = 0; colours < 3; ++colours) {
            // The case's colours, then two random pairs.
            const uint32_t low = colours ? static_cast<uint32_t>(random()) : c.low;
            const uint32_t high = colours ? static_cast<uint32_t>(random()) : c.high;
            DotsKernelFrame k(c.w, c.h, c.c, c.bias, low, high, random);
            const std::vector<uint32_t> plain = k.Run(DotsPlain);
            SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", cell " << c.c << ", "
                                            << std::hex << low << " to " << high);
            EXPECT_EQ(k.Run(DotsSse2), plain);
            EXPECT_EQ(k.Run(Dots), plain);
            if (DotsHasAvx2()) {
                EXPECT_EQ(k.Run(DotsAvx2), plain);
            }
        }
    }
    if (!DotsHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor: its path was not run";
}

}  // namespace
