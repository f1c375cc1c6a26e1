// The light of composed frames: white share and luminance, frames composed
// one after another as the run composes them, and the checks on a run's light.
#include "player/motion/frame_light.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "motion_fixtures.h"
#include "player/motion/light_checks.h"

namespace {

TEST(FrameLight, WhiteShareAndLuminance) {
    // The fourth byte is no colour: a white pixel with it set is white.
    const uint32_t pixels[] = {0x00FFFFFF, 0xAB'FFFFFF, 0x00000000, 0x00FF0000,
                               0x0000FF00, 0x000000FF,  0x00FFFFFE, 0x00808080};
    const FrameLight light = MeasureLight(pixels, 8);
    EXPECT_DOUBLE_EQ(light.whiteShare, 2.0 / 8);
    const double expected = (255 + 255 + 0 + 0.299 * 255 + 0.587 * 255 + 0.114 * 255 +
                             (0.299 * 255 + 0.587 * 255 + 0.114 * 254) + 128) /
                            8;
    EXPECT_NEAR(light.meanLuminance, expected, 1e-9);
}

TEST(FrameLight, FramesFollowOneAnotherAsInTheRun) {
    // Added on the bottom track onto the frame before: each frame is 0x101010
    // brighter than the one before, until it saturates white.
    MotionSequences sequences;
    auto sequence = sequences.Read(SequenceHeader() + StaticText(0, 60, "#101010", "add"));
    const std::vector<FrameLight> lights = MeasureFrameLight(sequence.get());
    ASSERT_GE(lights.size(), 20u);
    for (size_t k = 0; k < 15; ++k) {
        EXPECT_NEAR(lights[k].meanLuminance, 16.0 * static_cast<double>(k + 1), 1e-6) << k;
        EXPECT_EQ(lights[k].whiteShare, 0) << k;
    }
    EXPECT_EQ(lights[15].whiteShare, 1);
    EXPECT_EQ(lights[1].index, 1);
    EXPECT_EQ(lights[1].milliseconds, 16u);
    // Sampled: the first, every fifth and the last frame.
    FrameLightOptions every5;
    every5.every = 5;
    const std::vector<FrameLight> sampled = MeasureFrameLight(sequence.get(), every5);
    ASSERT_GE(sampled.size(), 3u);
    EXPECT_EQ(sampled[1].index, 5);
    EXPECT_EQ(sampled.back().index, lights.back().index);
}

TEST(FrameLight, AFadeInAFlashAndTheEnd) {
    // A wipe from black to grey, a white card over part of it, then grey to
    // the end.
    MotionSequences sequences;
    auto sequence =
        sequences.Read(SequenceHeader() + FaderText(0, 119) + StaticText(120, 400, "#808080") +
                       "[[track]]\n" + StaticText(200, 219, "#FFFFFF"));
    const std::vector<FrameLight> lights = MeasureFrameLight(sequence.get());
    const LightChecks checks = CheckLight(lights, sequence->EndPosition());
    EXPECT_EQ(checks.frames, static_cast<int32_t>(lights.size()));
    EXPECT_TRUE(checks.FirstIsBlack());
    EXPECT_TRUE(checks.FadesIn()) << checks.fall << " at frame " << checks.deepestFall.index;
    ASSERT_FALSE(checks.NoWhiteFlash());
    for (const FrameLight& f : checks.whiteFrames) {
        EXPECT_GE(f.position, 200);
        EXPECT_LE(f.position, 219);
    }
    EXPECT_EQ(checks.whitest.whiteShare, 1);
    EXPECT_LE(checks.last.position, 400);
    EXPECT_GE(checks.last.position, 398);
    EXPECT_FALSE(checks.LastIsBlack());
}

TEST(LightChecks, TheFadeInMayNotFallBack) {
    auto frame = [](uint32_t ms, double luminance) {
        FrameLight f;
        f.milliseconds = ms;
        f.position = static_cast<int32_t>(ms / 8);
        f.meanLuminance = luminance;
        return f;
    };
    const std::vector<FrameLight> dipsEarly = {frame(0, 1), frame(500, 50), frame(1000, 47.5),
                                               frame(2000, 60)};
    EXPECT_FALSE(CheckLight(dipsEarly, 1000).FadesIn());
    EXPECT_NEAR(CheckLight(dipsEarly, 1000).fall, 2.5, 1e-9);
    EXPECT_EQ(CheckLight(dipsEarly, 1000).deepestFall.milliseconds, 1000u);
    const std::vector<FrameLight> dipsLate = {frame(0, 1), frame(500, 50), frame(1000, 49),
                                              frame(1600, 10), frame(2000, 0.5)};
    const LightChecks late = CheckLight(dipsLate, 250);
    EXPECT_TRUE(late.FadesIn());
    EXPECT_TRUE(late.LastIsBlack());
    // The end position falls between frames: the last is the one before it.
    EXPECT_FALSE(CheckLight(dipsLate, 249).LastIsBlack());
    EXPECT_FALSE(CheckLight({frame(0, 3), frame(500, 50)}, 100).FadesIn());
}

}  // namespace
