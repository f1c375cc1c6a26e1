#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "plugins/outlines/outlines_kernel.h"
#include "plugins/outlines/outlines_settings.h"
#include "tests/plugins/plugin_fixture.h"

namespace {

TEST(Outlines, NewDataWritesTheDefaults) {
    PluginInstance p("outlines.so");
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<OutlinesSettings>();
    EXPECT_EQ(s->changed, 1);
    EXPECT_EQ(s->reserved, 1);
    EXPECT_EQ(s->diffTable, 0u);
}

// One pixel over another: the output of the upper one.
TEST(Outlines, ComputesEachByteFromThePixelBelowAndItsOwnGreen) {
    struct Case {
        uint32_t upper, lower, expected;
    };
    const Case cases[] = {
        {0xFFFFFF, 0x000000, 0xDEFFFFFF},  // white over black
        {0x000000, 0xFFFFFF, 0xDEFFFFFF},
        {0x808080, 0x808080, 0xDE000000},  // grey on grey
        {0x102030, 0x102030, 0xDE100010},  // blue and red by their distance from green
        {0x00FF00, 0x00FF00, 0xDEFF00FF},
        {0x0000FF, 0x000000, 0xDE0000FF},  // 255 + 255 saturates
        {0xFF00FF, 0x000000, 0xDEFF00FF},
        {0x20A040, 0x6010F0, 0xDEC090FF},      // red 0x40 + 0x80, green 0x90, blue 0xB0 + 0x60
        {0x11223344, 0x55667788, 0xDE554455},  // fourth bytes are ignored
    };
    for (const Case& c : cases) {
        PluginInstance p("outlines.so", 1, 2);
        ASSERT_TRUE(p.Loaded());
        p.input = {c.upper, c.lower};
        p.Init();
        EXPECT_EQ(p.Render(0, 1), 1);
        EXPECT_EQ(p.output[0], c.expected) << std::hex << c.upper << " over " << c.lower;
        EXPECT_EQ(p.output[1], 0xDEADBEEF);
    }
}

TEST(Outlines, UniformInputLeavesTheLastRowAndFourthBytes) {
    PluginInstance p("outlines.so", 7, 4);
    ASSERT_TRUE(p.Loaded());
    std::fill(p.input.begin(), p.input.end(), 0xAA3050C0);
    for (size_t k = 0; k < p.output.size(); ++k)
        p.output[k] = static_cast<uint32_t>(k) << 24 | 0x777777;
    p.Init();
    p.Render(5, 10);
    for (size_t k = 0; k < 7 * 3; ++k)
        EXPECT_EQ(p.output[k], static_cast<uint32_t>(k) << 24 | 0x200070) << k;
    for (size_t k = 7 * 3; k < p.output.size(); ++k)
        EXPECT_EQ(p.output[k], static_cast<uint32_t>(k) << 24 | 0x777777) << k;
}

TEST(Outlines, WithoutItsTableDrawsNothing) {
    PluginInstance p("outlines.so", 4, 4);
    ASSERT_TRUE(p.Loaded());
    EXPECT_EQ(p.Render(0, 1), 0);  // before init
    p.Init();
    auto* s = p.Settings<OutlinesSettings>();
    EXPECT_NE(s->diffTable, 0u);
    p.Done();
    EXPECT_EQ(s->diffTable, 0u);
    EXPECT_EQ(p.Render(0, 1), 0);
    // A table handle from a stored record is not one of this run's.
    s->diffTable = 0x5EED0001;
    EXPECT_EQ(p.Render(0, 1), 0);
    for (uint32_t v : p.output) EXPECT_EQ(v, 0xDEADBEEF);
}

}  // namespace

namespace {

// The vector loops against the plain one (with the plug-in's table) on random
// pixels and random fourth bytes of the output, for sizes that leave every
// kind of tail.
TEST(OutlinesKernel, VectorPathsGiveThePlainBytes) {
    std::vector<uint8_t> table(256 * 256);
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) table[a * 256 + b] = static_cast<uint8_t>(std::abs(a - b));
    std::mt19937 random(5);
    const std::pair<size_t, size_t> sizes[] = {{320, 240}, {1, 9}, {3, 7}, {4, 2},
                                               {7, 11},    {8, 3}, {9, 9}, {17, 5},
                                               {33, 4},    {5, 1}, {0, 3}};
    for (const auto& [w, h] : sizes) {
        std::vector<uint32_t> input(w * h), before(w * h);
        // Bytes near each other as well as far apart, so that sums saturate or not.
        for (uint32_t& v : input)
            v = random() % 3 ? static_cast<uint32_t>(random())
                             : 0x80808080u ^ (random() & 0x0F0F0F0Fu);
        for (uint32_t& v : before) v = static_cast<uint32_t>(random());
        std::vector<uint32_t> plain = before, sse2 = before, avx2 = before, best = before;
        OutlinesPlain(input.data(), plain.data(), w, h, table.data());
        OutlinesSse2(input.data(), sse2.data(), w, h);
        Outlines(input.data(), best.data(), w, h, table.data());
        EXPECT_EQ(sse2, plain) << w << " x " << h;
        EXPECT_EQ(best, plain) << w << " x " << h;
        if (OutlinesHasAvx2()) {
            OutlinesAvx2(input.data(), avx2.data(), w, h);
            EXPECT_EQ(avx2, plain) << w << " x " << h;
        }
    }
    if (!OutlinesHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor: its path was not run";
}

}  // namespace
