// The motion measures against hand-made sequences: speeds, pauses and uneven
// steps of scrolls and sprites on a 60 Hz display, and the places they follow
// held to what the plug-ins really draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "motion_fixtures.h"
#include "player/motion/display_frames.h"
#include "player/motion/motion_report.h"
#include "player/motion/scroll_motion.h"
#include "player/motion/sprite_motion.h"
#include "player/motion/step_rhythm.h"
#include "player/sequence/player.h"
#include "player/session/playback_session.h"
#include "tests/plugins/test_pictures.h"

namespace {

TEST(StepRhythm, CountsPausesAndUnevenStepsWhileMoving) {
    std::vector<int64_t> oneDoubleIn12 = {0};
    for (int i = 1; i <= 24; ++i) oneDoubleIn12.push_back(oneDoubleIn12.back() + (i % 12 ? 1 : 2));
    std::vector<int64_t> twoDoublesIn12 = {0};
    for (int i = 1; i <= 24; ++i) twoDoublesIn12.push_back(twoDoublesIn12.back() + (i % 6 ? 1 : 2));
    const struct {
        const char* name;
        std::vector<int64_t> places;
        MotionVerdict verdict;
        int32_t usual, pauses, uneven, moving;
    } cases[] = {
        {"nothing", {}, MotionVerdict::Still, 0, 0, 0, 0},
        {"standing", {5, 5, 5}, MotionVerdict::Still, 0, 0, 0, 0},
        {"a pixel a frame", {0, 1, 2, 3, 4}, MotionVerdict::Smooth, 1, 0, 0, 4},
        {"stills before and after are not pauses",
         {3, 3, 4, 5, 6, 6},
         MotionVerdict::Smooth,
         1,
         0,
         0,
         3},
        {"every other frame", {0, 0, 1, 1, 2, 2}, MotionVerdict::Judders, 1, 1, 0, 3},
        {"backwards by two", {10, 8, 6, 4}, MotionVerdict::Smooth, 2, 0, 0, 3},
        {"one double step in 12", oneDoubleIn12, MotionVerdict::Smooth, 1, 0, 2, 24},
        {"two double steps in 12", twoDoublesIn12, MotionVerdict::Judders, 1, 0, 4, 24},
        {"1.5 a frame", {0, 1, 3, 4, 6, 7, 9}, MotionVerdict::Judders, 1, 0, 3, 6},
        {"2.4 a frame never stops", {0, 2, 5, 7, 10, 12}, MotionVerdict::Fast, 2, 0, 2, 5},
        {"short steps among twos", {0, 2, 4, 5, 7, 9, 10, 12}, MotionVerdict::Judders, 2, 0, 2, 7},
        {"a step back", {0, 1, 2, 1, 2, 3}, MotionVerdict::Judders, 1, 0, 1, 5},
        {"fast but stopping", {0, 3, 3, 6, 9, 12}, MotionVerdict::Judders, 3, 1, 0, 5},
    };
    for (const auto& c : cases) {
        const StepRhythm r = MeasureSteps(c.places);
        EXPECT_EQ(r.verdict, c.verdict) << c.name;
        EXPECT_EQ(r.usualStep, c.usual) << c.name;
        EXPECT_EQ(r.pauses, c.pauses) << c.name;
        EXPECT_EQ(r.unevenSteps, c.uneven) << c.name;
        EXPECT_EQ(r.moving, c.moving) << c.name;
    }
}

TEST(DisplayFrames, FollowTheRunsClockToTheEnd) {
    MotionSequences sequences;
    // 0.0625 units a millisecond: frames at 0, 16, 33, 50 ms show 0, 1, 2, 3.
    auto sequence = sequences.Read(SequenceHeader(0.0625) + StaticText(0, 99, "#101010"));
    const std::vector<DisplayFrame> frames = DisplayFramesOf(*sequence);
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[1].milliseconds, 16u);
    EXPECT_EQ(frames[2].milliseconds, 33u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(frames[static_cast<size_t>(k)].position, k);
    for (const DisplayFrame& f : frames)
        EXPECT_EQ(f.position, PlaybackSession::PositionAt(f.milliseconds, 0.0625f, 0));
    // The last frame is the first at or past the end.
    EXPECT_GE(frames.back().position, 99);
    EXPECT_LT(frames[frames.size() - 2].position, 99);
    // A sequence of one position shows nothing.
    EXPECT_TRUE(
        DisplayFramesOf(*sequences.Read(SequenceHeader() + StaticText(5, 5, "#101010"))).empty());
}

// At 0.125 units a millisecond a 60 Hz frame is 2.083 units.
TEST(MotionAnalysis, ScrollsAndSpritesAtChosenSpeeds) {
    const struct {
        const char* name;
        std::string text;
        MotionVerdict verdict;
        double speed;
        const char* axis;
    } cases[] = {
        // 320 pixels over 639 units: about half a pixel a unit, 1.04 a frame.
        {"half a pixel a unit", ScrollText(0, 639, 2, false, true), MotionVerdict::Smooth, 1.04,
         "x"},
        // Exactly half a pixel a unit: the offset at an even position is a
        // whole number that the single-precision t puts just below, so the
        // truncation drops a pixel there now and then.
        {"exactly half a pixel a unit", ScrollText(0, 640, 2, false, true), MotionVerdict::Judders,
         1.04, "x"},
        // 320 pixels over 2222 units: 0.3 a frame.
        {"0.3 a frame", ScrollText(0, 2222, 2, false, true), MotionVerdict::Judders, 0.30, "x"},
        {"factor 1 stands", ScrollText(0, 640, 1, false, true), MotionVerdict::Still, 0, "x"},
        // 480 rows over 480 units, bottom to top: 2.08 a frame in steps of 2
        // and (often, with the rounding of t) others, never standing.
        {"a row a unit backwards", ScrollText(0, 480, 3, true, false), MotionVerdict::Fast, 2.08,
         "y"},
        // 320 pixels over 444 units: 1.5 a frame, steps of 1 and 2 in turn.
        {"1.5 a frame", ScrollText(0, 444, 2, false, true), MotionVerdict::Judders, 1.50, "x"},
        // 960 pixels over 800 units: 2.5 a frame, steps of 2 and 3.
        {"2.5 a frame", ScrollText(0, 800, 4, false, true), MotionVerdict::Fast, 2.50, "x"},
        // The fader after it stretches its time: 320 pixels over 479 + 159
        // units (it would be 1.39 a frame over the effect alone).
        {"time runs on through the fader", ScrollText(0, 479, 2, false, true) + FaderText(480, 639),
         MotionVerdict::Smooth, 1.04, "x"},
        // 100 stage units (200 pixels) over 50% of 400 units: 2 stage units a
        // percent, 2.08 pixels a frame.
        {"a sprite at 2 stage units a percent", SpriteText(0, 400, {{0, 160, 150}, {50, 260, 150}}),
         MotionVerdict::Smooth, 2.08, "x0"},
        // 20 stage units (40 pixels) down over 1000 units: 0.08 a frame.
        {"a creeping sprite", SpriteText(0, 1000, {{0, 200, 150}, {100, 200, 170}}),
         MotionVerdict::Judders, 0.08, "y0"},
        // The same left of the output (stage x 0 to 50 is output -320 to
        // -220): not seen.
        {"a sprite creeping off the output", SpriteText(0, 1000, {{0, 0, 150}, {100, 10, 150}}),
         MotionVerdict::Still, 0, "x0"},
    };
    MotionSequences sequences;
    for (const auto& c : cases) {
        auto sequence = sequences.Read(SequenceHeader() + c.text);
        const std::vector<MotionFinding> findings = AnalyseMotion(*sequence);
        ASSERT_EQ(findings.size(), 1u) << c.name;
        const MotionFinding& f = findings[0];
        EXPECT_EQ(f.rhythm.verdict, c.verdict) << c.name;
        EXPECT_NEAR(f.rhythm.speed, c.speed, 0.015) << c.name;
        EXPECT_EQ(f.axis, c.axis) << c.name;
        EXPECT_EQ(f.track, 1) << c.name;
        if (c.verdict == MotionVerdict::Smooth) {
            EXPECT_EQ(f.rhythm.pauses, 0) << c.name;
        }
    }
}

TEST(MotionAnalysis, ASlowScrollPausesBetweenItsSteps) {
    // 0.3 pixels a frame: each of the 320 pixels is one step of 1, every
    // other frame of the travel a pause.
    MotionSequences sequences;
    auto sequence = sequences.Read(SequenceHeader() + ScrollText(0, 2222, 2, false, true));
    const StepRhythm r = AnalyseMotion(*sequence).at(0).rhythm;
    EXPECT_EQ(r.usualStep, 1);
    EXPECT_EQ(r.unevenSteps, 0);
    EXPECT_NEAR(r.moving - r.pauses, 320, 1);
    EXPECT_GT(r.pauses, 700);
}

TEST(MotionAnalysis, EverySpriteSegmentOnItsOwn) {
    // Sprite 1 moves, then stands; a second effect whose sprite has no
    // picture, a switched-off scroll and one without a picture are not
    // looked at.
    MotionSequences sequences;
    auto sequence = sequences.Read(
        SequenceHeader() + SpriteText(0, 400, {{0, 160, 150}, {50, 260, 150}, {100, 260, 150}}) +
        SpriteText(401, 800, {{0, 160, 150}, {100, 260, 150}}, "") +
        ScrollText(801, 1000, 2, false, true, "scroll.bmp", false) +
        ScrollText(1001, 1200, 2, false, true, ""));
    const std::vector<MotionFinding> findings = AnalyseMotion(*sequence);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].sprite, 1);
    EXPECT_EQ(findings[0].fromPercent, 0);
    EXPECT_EQ(findings[0].toPercent, 50);
    EXPECT_EQ(findings[0].rhythm.verdict, MotionVerdict::Smooth);
    EXPECT_EQ(findings[1].fromKey, 1);
    EXPECT_EQ(findings[1].rhythm.verdict, MotionVerdict::Still);
}

// The places the measures follow are the ones the plug-ins draw: every frame
// of a scroll (its time stretched by a fader) and of a sprite, rendered.
class MotionAgainstPlugins : public testing::Test {
protected:
    void SetUp() override {
        std::vector<uint32_t> columns(640 * 240), green(320 * 240, 0x00FF00);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 640; ++x) columns[static_cast<size_t>(y) * 640 + x] = uint32_t(x);
        scrollPicture_ = WriteBmp("motion_columns.bmp", 640, 240, columns);
        spritePicture_ = WriteBmp("motion_green.bmp", 320, 240, green);
        ASSERT_TRUE(player_.CreateSurfaces(320, 240));
    }
    // Renders the effect alone at each frame it is shown.
    template <typename Check>
    void EachFrame(TSequence* sequence, TEffect* effect, Check check) {
        player_.sequence = sequence;
        int shown = 0;
        for (const DisplayFrame& frame : DisplayFramesOf(*sequence)) {
            if (frame.position > effect->end + (effect->next ? effect->next->end - effect->end : 0))
                break;
            player_.RenderEffect(player_.layer, effect, frame.position);
            check(frame, effect->SpanStart(), effect->SpanLength());
            ++shown;
        }
        EXPECT_GT(shown, 100);
        sequence->ShutDownEffects();
    }
    MotionSequences sequences_;
    TPlayer player_;
    std::string scrollPicture_, spritePicture_;
};

TEST_F(MotionAgainstPlugins, ScrollOffsets) {
    auto sequence =
        sequences_.Read(SequenceHeader() + ScrollText(0, 300, 2, false, true, scrollPicture_) +
                        FaderText(301, 460));
    TEffect* scroll = sequence->firstTrack->firstEffect;
    ASSERT_TRUE(IsScrollEffect(*scroll));
    EachFrame(sequence.get(), scroll,
              [&](const DisplayFrame& frame, int32_t start, int32_t length) {
                  const int64_t drawn = player_.layer->pixels[0] & 0xFFFF;
                  EXPECT_EQ(drawn, ScrollOffsetAt(ScrollSettingsOf(*scroll), frame.position - start,
                                                  length, 320, 240))
                      << "position " << frame.position;
              });
}

TEST_F(MotionAgainstPlugins, SpriteCorners) {
    // Across the stage's left edge and back: the corners pass negative
    // output coordinates too.
    auto sequence = sequences_.Read(
        SequenceHeader() +
        SpriteText(0, 500, {{0, 130, 150}, {40, 230, 160}, {100, 177, 150}}, spritePicture_));
    TEffect* sprites = sequence->firstTrack->firstEffect;
    ASSERT_TRUE(IsSpritesEffect(*sprites));
    EachFrame(
        sequence.get(), sprites, [&](const DisplayFrame& frame, int32_t start, int32_t length) {
            const SpriteCorners corners =
                SpriteCornersAt(SpritesSettingsOf(*sprites), 0,
                                SpriteKeyTime(frame.position - start, length), 320, 240);
            // The left edge on the row through the middle of the rectangle.
            const int64_t row = (corners[0].y + corners[3].y) / 2;
            ASSERT_GE(row, 0);
            ASSERT_LT(row, 240);
            int64_t left = 0;
            while (left < 320 && player_.layer->pixels[row * 320 + left] == 0) ++left;
            EXPECT_EQ(left, std::max<int64_t>(0, corners[0].x)) << "position " << frame.position;
        });
}

}  // namespace
