/*
 * Checks the byte blend functions against one another: BlendBytesPlain sets the expected value for
 * modes 0 to 4 at each opacity, and BlendBytes, BlendBytesSse2 and BlendBytesAvx2 must reproduce
 * it byte for byte. The checks also cover unknown modes, a tail shorter than a vector step, and
 * blending in place.
 */
#include "player/sequence/blend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

uint8_t BlendOne(int mode, int opacity, uint8_t g, uint8_t l) {
    // 0x5A marks an output byte the blend never wrote, which is what unknown modes must leave
    // behind.
    uint8_t out = 0x5A;
    BlendBytesPlain(&g, &l, &out, 1, mode, opacity);
    return out;
}

TEST(Blend, TableCells) {
    struct Cell {
        int mode, opacity;
        uint8_t g, l, expected;
    };
    // Each row is mode, opacity, G, L and the expected byte. For example, add at opacity 128
    // raises 200 by half of 100 to give 250, and multiply at 255 gives 200 * 100 >> 8 = 78.
    const std::vector<Cell> cells = {
        // mix: exact copy at 255, slightly darker background at 0
        {0, 255, 200, 100, 100},
        {0, 128, 200, 100, 149},
        {0, 0, 200, 100, 199},
        // add: saturates; opacity 0 leaves the background
        {1, 255, 200, 100, 255},
        {1, 128, 200, 100, 250},
        {1, 0, 200, 100, 200},
        // multiply: (255 G) >> 8 at opacity 0
        {2, 255, 200, 100, 78},
        {2, 128, 200, 100, 177},
        {2, 0, 200, 100, 199},
        // subtract: saturates at 0
        {3, 255, 200, 100, 100},
        {3, 255, 10, 100, 0},
        {3, 128, 200, 100, 150},
        {3, 0, 200, 100, 200},
        // exclusive or
        {4, 255, 200, 100, 172},
        {4, 128, 200, 100, 250},
        {4, 0, 200, 100, 200},
        // full range
        {0, 255, 0, 255, 255},
        {1, 255, 255, 255, 255},
        {2, 255, 255, 255, 254},
        {4, 1, 255, 255, 255},
    };
    for (const Cell& c : cells) {
        EXPECT_EQ(BlendOne(c.mode, c.opacity, c.g, c.l), c.expected)
            << "mode " << c.mode << " opacity " << c.opacity << " G " << int(c.g) << " L "
            << int(c.l);
        // For every cell, BlendBytes must give the same byte as the plain loop.
        uint8_t out = 0;
        BlendBytes(&c.g, &c.l, &out, 1, c.mode, c.opacity);
        EXPECT_EQ(out, c.expected) << "fast path, mode " << c.mode;
    }
}

TEST(Blend, UnknownModeWritesNothing) {
    for (int mode : {-1, 5, 99}) {
        EXPECT_EQ(BlendOne(mode, 255, 1, 2), 0x5A);
        std::vector<uint8_t> g(64, 1), l(64, 2), out(64, 0x5A);
        BlendBytes(g.data(), l.data(), out.data(), out.size(), mode, 128);
        EXPECT_EQ(out, std::vector<uint8_t>(64, 0x5A));
    }
}

TEST(Blend, VectorLoopsGiveThePlainBytes) {
    std::mt19937 random(99);
    const size_t count = 4096;
    std::vector<uint8_t> g(count), l(count), plain(count), fast(count);
    for (auto& b : g) b = static_cast<uint8_t>(random());
    for (auto& b : l) b = static_cast<uint8_t>(random());
    for (int mode = 0; mode <= 4; ++mode) {
        for (unsigned opacity : {0u, 1u, 127u, 128u, 254u, 255u}) {
            BlendBytesPlain(g.data(), l.data(), plain.data(), count, mode,
                            static_cast<int>(opacity));
            // Each vector loop returns how many bytes it handled. Here the test expects all 4096,
            // so no bytes are left for a plain tail.
            ASSERT_EQ(BlendBytesSse2(g.data(), l.data(), fast.data(), count, mode, opacity), count);
            ASSERT_EQ(plain, fast) << "SSE2 mode " << mode << " opacity " << opacity;
            // The AVX2 loop is only run on a CPU that reports AVX2.
            if (!HasAvx2()) continue;
            ASSERT_EQ(BlendBytesAvx2(g.data(), l.data(), fast.data(), count, mode, opacity), count);
            ASSERT_EQ(plain, fast) << "AVX2 mode " << mode << " opacity " << opacity;
        }
    }
}

TEST(Blend, FastPathGivesThePlainBytesForEveryModeAndOpacity) {
    std::mt19937 random(1234);
    const size_t count = 320 * 4 + 13;  // a tail that is not a whole step
    std::vector<uint8_t> g(count), l(count), plain(count), fast(count);
    for (int mode = 0; mode <= 4; ++mode) {
        for (int opacity = 0; opacity <= 255; ++opacity) {
            // Fresh random bytes go into every mode and opacity pass, so the 5 x 256 passes see
            // different inputs.
            for (auto& b : g) b = static_cast<uint8_t>(random());
            for (auto& b : l) b = static_cast<uint8_t>(random());
            BlendBytesPlain(g.data(), l.data(), plain.data(), count, mode, opacity);
            BlendBytes(g.data(), l.data(), fast.data(), count, mode, opacity);
            ASSERT_EQ(plain, fast) << "mode " << mode << " opacity " << opacity;
        }
    }
    // In place, as the frame is blended onto itself.
    for (auto& b : g) b = static_cast<uint8_t>(random());
    std::vector<uint8_t> inPlace = g;
    BlendBytesPlain(g.data(), l.data(), plain.data(), count, 1, 77);
    // Output and the first input share one buffer here. The result must still equal blending the
    // untouched copy into a separate buffer.
    BlendBytes(inPlace.data(), l.data(), inPlace.data(), count, 1, 77);
    EXPECT_EQ(inPlace, plain);
}

}  // namespace
