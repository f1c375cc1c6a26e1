#include <climits>
#include <numeric>

#include "plugins/slidewipe/slidewipe_settings.h"
#include "tests/plugins/plugin_fixture.h"

namespace {

constexpr uint32_t kOld = 0xDEADBEEF;  // what the output held before
constexpr uint32_t A0 = 0xA000;        // source A pixel i is A0 + i
constexpr uint32_t B0 = 0xB000;        // source B pixel i is B0 + i

// A slide wipe on a small surface with numbered source pixels.
struct Wipe {
    explicit Wipe(int32_t width, int32_t height, int32_t mode = kSlideZoomIn,
                  int32_t direction = kFromBottom)
        : p("slidewipe.so", width, height) {
        if (!p.Loaded()) return;
        std::iota(p.sourceA.begin(), p.sourceA.end(), A0);
        std::iota(p.sourceB.begin(), p.sourceB.end(), B0);
        p.Settings<SlideWipeSettings>()->mode = mode;
        p.Settings<SlideWipeSettings>()->direction = direction;
        p.Init();
    }
    const std::vector<uint32_t>& At(int32_t position, int32_t length) {
        std::fill(p.output.begin(), p.output.end(), kOld);
        EXPECT_EQ(p.Render(position, length), 1);
        return p.output;
    }
    PluginInstance p;
};

using Pixels = std::vector<uint32_t>;

TEST(SlideWipe, NewDataWritesTheDefaults) {
    PluginInstance p("slidewipe.so");
    ASSERT_TRUE(p.Loaded()) << p.Plugin().errorText;
    const auto* s = p.Settings<SlideWipeSettings>();
    EXPECT_EQ(s->changed, 1);
    EXPECT_EQ(s->reserved, 1);
    EXPECT_EQ(s->mode, kSlideZoomIn);
    EXPECT_EQ(s->direction, kFromBottom);
}

// At the start every transition shows A, at the end B, whatever the side.
TEST(SlideWipe, StartsWithAAndEndsWithBInEveryMode) {
    for (int32_t mode = 0; mode <= 3; ++mode) {
        for (int32_t direction = 0; direction <= 3; ++direction) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " direction " << direction);
            Wipe w(6, 4, mode, direction);
            ASSERT_TRUE(w.p.Loaded());
            EXPECT_EQ(w.At(0, 10), w.p.sourceA);
            EXPECT_EQ(w.At(10, 10), w.p.sourceB);
        }
    }
}

TEST(SlideWipe, ZoomInStretchesBFromTheCentre) {
    Wipe w(8, 4, kSlideZoomIn);
    ASSERT_TRUE(w.p.Loaded());
    // t = 0.5: B scaled to 4 x 2 at (2, 1), every other pixel of it.
    const Pixels expected = {
        A0 + 0,  A0 + 1,  A0 + 2,  A0 + 3,  A0 + 4,  A0 + 5,  A0 + 6,  A0 + 7,
        A0 + 8,  A0 + 9,  B0 + 0,  B0 + 2,  B0 + 4,  B0 + 6,  A0 + 14, A0 + 15,
        A0 + 16, A0 + 17, B0 + 16, B0 + 18, B0 + 20, B0 + 22, A0 + 22, A0 + 23,
        A0 + 24, A0 + 25, A0 + 26, A0 + 27, A0 + 28, A0 + 29, A0 + 30, A0 + 31,
    };
    EXPECT_EQ(w.At(1, 2), expected);
    // The direction plays no part in a zoom.
    w.p.Settings<SlideWipeSettings>()->direction = 9;
    EXPECT_EQ(w.At(1, 2), expected);
}

TEST(SlideWipe, ZoomInOnTheFullSurfaceAtHalfTime) {
    Wipe w(320, 240, kSlideZoomIn);
    ASSERT_TRUE(w.p.Loaded());
    const Pixels& out = w.At(50, 100);
    auto at = [&](int x, int y) { return out[static_cast<size_t>(y) * 320 + x]; };
    // B fills the rectangle at (80, 60) of size 160 x 120, A is around it.
    EXPECT_EQ(at(80, 60), B0);
    EXPECT_EQ(at(239, 179), B0 + 238 * 320 + 318);
    EXPECT_EQ(at(79, 60), A0 + 60 * 320 + 79);
    EXPECT_EQ(at(80, 59), A0 + 59 * 320 + 80);
    EXPECT_EQ(at(240, 179), A0 + 179 * 320 + 240);
    EXPECT_EQ(at(239, 180), A0 + 180 * 320 + 239);
}

TEST(SlideWipe, ZoomOutShrinksAIntoTheCentre) {
    Wipe w(8, 4, kSlideZoomOut);
    ASSERT_TRUE(w.p.Loaded());
    const Pixels expected = {
        B0 + 0,  B0 + 1,  B0 + 2,  B0 + 3,  B0 + 4,  B0 + 5,  B0 + 6,  B0 + 7,
        B0 + 8,  B0 + 9,  A0 + 0,  A0 + 2,  A0 + 4,  A0 + 6,  B0 + 14, B0 + 15,
        B0 + 16, B0 + 17, A0 + 16, A0 + 18, A0 + 20, A0 + 22, B0 + 22, B0 + 23,
        B0 + 24, B0 + 25, B0 + 26, B0 + 27, B0 + 28, B0 + 29, B0 + 30, B0 + 31,
    };
    EXPECT_EQ(w.At(1, 2), expected);
}

// A quarter of the way: strips of 4 x 1 (sides) or 1 x 4 (top, bottom).
struct QuarterCase {
    int32_t mode, direction;
    Pixels expected;
};

TEST(SlideWipe, SqueezeAndPushAQuarterOfTheWay) {
    const QuarterCase cases[] = {
        // Squeeze: A scaled into three pixels, B into one.
        {kSlideSqueeze, kFromBottom, {A0 + 0, A0 + 1, A0 + 2, B0 + 0}},
        {kSlideSqueeze, kFromTop, {B0 + 0, A0 + 0, A0 + 1, A0 + 2}},
        {kSlideSqueeze, kFromRight, {A0 + 0, A0 + 1, A0 + 2, B0 + 0}},
        {kSlideSqueeze, kFromLeft, {B0 + 0, A0 + 0, A0 + 1, A0 + 2}},
        // Push: both move by one pixel, unscaled.
        {kSlidePush, kFromBottom, {A0 + 1, A0 + 2, A0 + 3, B0 + 0}},
        {kSlidePush, kFromTop, {B0 + 3, A0 + 0, A0 + 1, A0 + 2}},
        {kSlidePush, kFromRight, {A0 + 1, A0 + 2, A0 + 3, B0 + 0}},
        {kSlidePush, kFromLeft, {B0 + 3, A0 + 0, A0 + 1, A0 + 2}},
        // Any other side: B at once.
        {kSlideSqueeze, 4, {B0 + 0, B0 + 1, B0 + 2, B0 + 3}},
        {kSlidePush, -1, {B0 + 0, B0 + 1, B0 + 2, B0 + 3}},
    };
    for (const QuarterCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " direction " << c.direction);
        const bool vertical = c.direction == kFromBottom || c.direction == kFromTop;
        Wipe w(vertical ? 1 : 4, vertical ? 4 : 1, c.mode, c.direction);
        ASSERT_TRUE(w.p.Loaded());
        EXPECT_EQ(w.At(1, 4), c.expected);
    }
}

TEST(SlideWipe, ALineLeftByTruncationKeepsWhatTheOutputHeld) {
    // t = 1/3 on 10 pixels: A gets 6, B gets 3, the last one stays.
    Wipe w(10, 1, kSlideSqueeze, kFromRight);
    ASSERT_TRUE(w.p.Loaded());
    const Pixels& out = w.At(1, 3);
    EXPECT_EQ(out[5], A0 + 8);
    EXPECT_EQ(out[6], B0 + 0);
    EXPECT_EQ(out[8], B0 + 6);
    EXPECT_EQ(out[9], kOld);
}

TEST(SlideWipe, AnUnknownModeLeavesTheOutputAlone) {
    for (int32_t mode : {4, -1, INT_MAX}) {
        Wipe w(4, 2, mode);
        ASSERT_TRUE(w.p.Loaded());
        EXPECT_EQ(w.At(1, 2), Pixels(8, kOld));
    }
}

TEST(SlideWipe, PositionsBeyondTheLengthAreClippedNotClamped) {
    {
        // t = 1.5: B pushed past its place, only its right half shows.
        Wipe w(4, 1, kSlidePush, kFromRight);
        ASSERT_TRUE(w.p.Loaded());
        EXPECT_EQ(w.At(6, 4), (Pixels{B0 + 2, B0 + 3, kOld, kOld}));
    }
    {
        // t = 2: B zoomed to twice the surface around the centre.
        Wipe w(4, 1, kSlideZoomIn);
        ASSERT_TRUE(w.p.Loaded());
        EXPECT_EQ(w.At(2, 1), (Pixels{B0 + 1, B0 + 1, B0 + 2, B0 + 2}));
    }
}

TEST(SlideWipe, ZeroNegativeAndHugeTimesDrawSafely) {
    for (int32_t mode = 0; mode <= 3; ++mode) {
        for (int32_t direction = 0; direction <= 3; ++direction) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " direction " << direction);
            Wipe w(6, 4, mode, direction);
            ASSERT_TRUE(w.p.Loaded());
            // A fader without length stays at its start.
            EXPECT_EQ(w.At(0, 0), w.p.sourceA);
            EXPECT_EQ(w.At(5, 0), w.p.sourceA);
            EXPECT_EQ(w.At(-3, 10).size(), 24u);
            EXPECT_EQ(w.At(INT_MAX, 1).size(), 24u);
            EXPECT_EQ(w.At(INT_MIN, 1).size(), 24u);
            EXPECT_EQ(w.At(7, -10).size(), 24u);
        }
    }
}

}  // namespace
