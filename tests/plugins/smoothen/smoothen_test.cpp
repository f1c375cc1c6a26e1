/*
 * Tests the smoothen plug-in and its kernels. Each output pixel i outside the last row becomes the
 * per-byte average, rounded down, of input pixels i, i + 1, i + width and i + width + 1. These are
 * taken by linear index, so rows wrap, and the last input pixel stands in past the end. The last
 * row is never written and keeps the fixture's 0xDEADBEEF. The kernel test runs the plain, SSE2,
 * AVX2 and Smoothen entry points on the same random input and requires identical bytes.
 */
#include <random>

#include "plugins/smoothen/smoothen_kernel.h"
#include "plugins/smoothen/smoothen_settings.h"
#include "tests/plugins/plugin_fixture.h"

namespace {

TEST(Smoothen, NewDataLeavesTheRecordZero) {
    PluginInstance p("smoothen.so");
    ASSERT_TRUE(p.Loaded());
    // newdata leaves the host's zero-filled record as it is.
    const auto* bytes = p.Settings<uint8_t>();
    for (size_t i = 0; i < sizeof(SmoothenSettings); ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST(Smoothen, AveragesEveryByteOfTheBlockAndKeepsTheLastRow) {
    PluginInstance p("smoothen.so", 3, 3);
    ASSERT_TRUE(p.Loaded());
    p.input = {0xFFFFFFFF, 0, 0,  //
               0,          0, 0,  //
               0,          0, 0};
    p.Init();
    // Input pixel 0 enters only output 0's average, so output 1 stays 0.
    EXPECT_EQ(p.Render(0, 10), 1);
    // 255 / 4 in every byte, the fourth one too.
    EXPECT_EQ(p.output[0], 0x3F3F3F3Fu);
    EXPECT_EQ(p.output[1], 0u);
    for (int k = 6; k < 9; ++k) EXPECT_EQ(p.output[k], 0xDEADBEEF) << k;
}

TEST(Smoothen, TakesNeighboursByLinearIndex) {
    PluginInstance p("smoothen.so", 2, 3);
    ASSERT_TRUE(p.Loaded());
    p.input = {0x04, 0x08,   //
               0x10, 0x20,   //
               0x40, 0x80};  //
    p.Init();
    p.Render(0, 1);
    EXPECT_EQ(p.output[0], (0x04u + 0x08 + 0x10 + 0x20) / 4);
    // The right neighbour of a row's last pixel is the next row's first.
    EXPECT_EQ(p.output[1], (0x08u + 0x10 + 0x20 + 0x40) / 4);
    EXPECT_EQ(p.output[2], (0x10u + 0x20 + 0x40 + 0x80) / 4);
    // The last written pixel's below-right lies past the image: the last
    // input pixel stands in.
    EXPECT_EQ(p.output[3], (0x20u + 0x40 + 0x80 + 0x80) / 4);
    EXPECT_EQ(p.output[4], 0xDEADBEEF);
    EXPECT_EQ(p.output[5], 0xDEADBEEF);
}

TEST(Smoothen, UniformInputStaysUniform) {
    PluginInstance p("smoothen.so", 17, 5);
    ASSERT_TRUE(p.Loaded());
    std::fill(p.input.begin(), p.input.end(), 0x80C0FFEE);
    p.Init();
    // A 17 × 5 surface writes its first four rows, 68 pixels; the rest keep the fill.
    p.Render(3, 7);
    for (size_t k = 0; k < 17 * 4; ++k) EXPECT_EQ(p.output[k], 0x80C0FFEE) << k;
    for (size_t k = 17 * 4; k < p.output.size(); ++k) EXPECT_EQ(p.output[k], 0xDEADBEEF) << k;
}

TEST(Smoothen, SinglesRowsAndEmptySurfacesWriteNothing) {
    // A single row has no row below to average with, and a zero width makes the surfaces empty;
    // Render still reports 1.
    for (const auto& [w, h] : {std::pair{5, 1}, std::pair{1, 1}, std::pair{0, 4}}) {
        PluginInstance p("smoothen.so", w, h);
        ASSERT_TRUE(p.Loaded());
        p.Init();
        EXPECT_EQ(p.Render(0, 1), 1);
        for (uint32_t v : p.output) EXPECT_EQ(v, 0xDEADBEEF);
    }
}

// The vector loops against the plain one on random pixels, for sizes that
// leave every kind of tail.
TEST(SmoothenKernel, VectorPathsGiveThePlainBytes) {
    // A fixed seed keeps the random pixels the same on every run.
    std::mt19937 random(7);
    const std::pair<size_t, size_t> sizes[] = {{320, 240}, {1, 9},  {2, 2}, {3, 7},  {5, 3},
                                               {7, 11},    {8, 2},  {9, 9}, {16, 5}, {33, 4},
                                               {4, 1},     {17, 2}, {0, 3}};
    for (const auto& [w, h] : sizes) {
        std::vector<uint32_t> input(w * h);
        for (uint32_t& v : input) v = static_cast<uint32_t>(random());
        // Every output starts as 0x12345678, so the comparison also covers the pixels each path
        // must leave alone.
        std::vector<uint32_t> plain(w * h, 0x12345678), sse2 = plain, avx2 = plain, best = plain;
        SmoothenPlain(input.data(), plain.data(), w, h);
        SmoothenSse2(input.data(), sse2.data(), w, h);
        Smoothen(input.data(), best.data(), w, h);
        EXPECT_EQ(sse2, plain) << w << " x " << h;
        EXPECT_EQ(best, plain) << w << " x " << h;
        // The AVX2 path runs only where the processor reports it.
        if (SmoothenHasAvx2()) {
            SmoothenAvx2(input.data(), avx2.data(), w, h);
            EXPECT_EQ(avx2, plain) << w << " x " << h;
        }
    }
    // The skip comes after all the checks, so they still count, while the run is marked as not
    // covering AVX2.
    if (!SmoothenHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor: its path was not run";
}

}  // namespace
