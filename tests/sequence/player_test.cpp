/*
 * Runs TPlayer::RenderAt over small timelines built from two in-process fake plug-ins, an effect
 * that fills the frame with its colour and a fader that copies its source A, and checks the first
 * pixel and the recorded plug-in calls. Add links a TEffect into a track of the sequence; RenderAt
 * then initialises, renders and blends the effects that cover the position, track by track. The
 * calls and the fader's last sources sit in file-scope variables cleared in SetUp, so a test reads
 * them after RenderAt returns.
 */
#include "player/sequence/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"

namespace {

// Settings of the in-process fakes: the colour an effect fills with.
struct FakeSettings {
    // The first two words line up with the changed and reserved fields the player reads through
    // PluginSettings.
    int32_t changed;
    int32_t reserved;
    uint32_t colour;
};

struct Call {
    std::string what;
    PluginSettings* settings;
    int32_t time;
    int32_t duration;
};
// Every init, done, render and fade call in order, with the time and duration the fake was given.
std::vector<Call> calls;
// What the last fader saw.
const uint32_t* lastSourceA = nullptr;
const uint32_t* lastSourceB = nullptr;
uint32_t lastSourceAPixel = 0;
uint32_t lastSourceBPixel = 0;

void FakeInit(PluginSettings* s, RenderParams) {
    calls.push_back({"init", s, 0, 0});
}
void FakeDone(PluginSettings* s) {
    calls.push_back({"done", s, 0, 0});
}

// Fills the whole output with the effect's colour, whatever the time.
int32_t FillRender(PluginSettings* s, RenderParams p) {
    calls.push_back({"render", s, static_cast<int32_t>(p.time), static_cast<int32_t>(p.duration)});
    auto* out = reinterpret_cast<uint32_t*>(p.outputPixels);
    std::fill_n(out, p.width * p.height, reinterpret_cast<FakeSettings*>(s)->colour);
    return 1;
}

// Writes source A's first pixel into the frame; remembers both sources.
int32_t FaderRender(PluginSettings* s, RenderParams p) {
    calls.push_back({"fade", s, static_cast<int32_t>(p.time), static_cast<int32_t>(p.duration)});
    lastSourceA = reinterpret_cast<const uint32_t*>(p.sourceAPixels);
    lastSourceB = reinterpret_cast<const uint32_t*>(p.sourceBPixels);
    // The first pixels are read during the call, so their values stay whatever later frames do
    // with the surfaces.
    lastSourceAPixel = lastSourceA[0];
    lastSourceBPixel = lastSourceB[0];
    auto* out = reinterpret_cast<uint32_t*>(p.outputPixels);
    std::fill_n(out, p.width * p.height, lastSourceAPixel);
    return 1;
}

class PlayerTest : public testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        for (int i = 0; i < 4; ++i) sequence_.AppendTrack();
        effect_.kind = 0;
        effect_.init = FakeInit;
        effect_.done = FakeDone;
        effect_.render = FillRender;
        effect_.info.settingsSize = sizeof(FakeSettings);
        fader_.kind = 1;
        fader_.init = FakeInit;
        fader_.done = FakeDone;
        fader_.info.settingsSize = sizeof(FakeSettings);
        fader_.render = FaderRender;
        ASSERT_TRUE(player_.CreateSurfaces(320, 240));
        player_.sequence = &sequence_;
    }
    // track 0 is the first track: TrackAtStoredIndex takes one less, so it asks for stored index
    // -1. The effect is linked after the one EffectBefore(start) returns, which keeps the track
    // sorted by start.
    TEffect* Add(int track, int32_t start, int32_t end, TPlugin* plugin, uint32_t colour = 0,
                 int32_t mode = 0, int32_t opacity = 255) {
        TTrack* t = sequence_.TrackAtStoredIndex(track - 1);
        auto* e = new TEffect(t);
        e->plugin = plugin;
        e->start = start;
        e->end = end;
        e->blendMode = mode;
        e->opacity = opacity;
        e->settings = AllocateSettings(sizeof(FakeSettings));
        reinterpret_cast<FakeSettings*>(e->settings)->colour = colour;
        e->InsertAfter(t->EffectBefore(start));
        return e;
    }
    uint32_t Pixel() const { return player_.frame->pixels[0]; }
    std::vector<std::string> Whats() const {
        std::vector<std::string> w;
        for (const Call& c : calls) w.push_back(c.what);
        return w;
    }

    TPlugin effect_;
    TPlugin fader_;
    TSequence sequence_;
    TPlayer player_;
};

TEST_F(PlayerTest, NothingEnabledGivesABlackFrame) {
    TEffect* e = Add(0, 0, 10, &effect_, 0x123456);
    ASSERT_NE(player_.RenderAt(5), nullptr);
    EXPECT_EQ(Pixel(), 0x123456u);
    // With its only effect switched off the frame is cleared to black, not left from the previous
    // frame.
    e->enabled = 0;
    player_.RenderAt(5);
    EXPECT_TRUE(std::all_of(player_.frame->pixels, player_.frame->pixels + 320 * 240,
                            [](uint32_t p) { return p == 0; }));
    player_.RenderAt(50);  // past every effect
    EXPECT_EQ(Pixel(), 0u);
    player_.sequence = nullptr;
    // Without a sequence RenderAt draws nothing and returns null.
    EXPECT_EQ(player_.RenderAt(5), nullptr);
}

TEST_F(PlayerTest, AddModeBrightensFromFrameToFrame) {
    // Mode 1 adds each channel to what the frame already holds and stops at 0xFF, and the frame is
    // not cleared while an effect covers it, so the 0x40 channel goes 0x80, 0xC0, then 0x100 held
    // at 0xFF, while the 0x10 channel reaches 0x50 on the fifth frame.
    Add(0, 0, 100, &effect_, 0x00402010, 1);
    std::vector<uint32_t> seen;
    for (int i = 0; i < 5; ++i) {
        player_.RenderAt(1);
        seen.push_back(Pixel());
    }
    EXPECT_EQ(seen,
              (std::vector<uint32_t>{0x00402010, 0x00804020, 0x00C06030, 0x00FF8040, 0x00FFA050}));
}

TEST_F(PlayerTest, LaterTracksDrawOverEarlierOnes) {
    Add(0, 0, 100, &effect_, 0x00000080);
    // The second track adds 0x40 onto the first track's 0x80, giving 0xC0.
    Add(1, 0, 100, &effect_, 0x00000040, 1);
    player_.RenderAt(3);
    EXPECT_EQ(Pixel(), 0x000000C0u);
}

TEST_F(PlayerTest, EffectsInitialiseBeforeTheirFirstFrameAndOnChange) {
    TEffect* e = Add(0, 100, 300, &effect_, 1);
    player_.RenderAt(150);
    player_.RenderAt(160);
    // Setting changed makes the next frame call done and then init before rendering, and the
    // player clears the flag again.
    e->settings->changed = 1;
    player_.RenderAt(170);
    EXPECT_EQ(Whats(),
              (std::vector<std::string>{"init", "render", "render", "done", "init", "render"}));
    EXPECT_EQ(e->settings->changed, 0);
    // The effect spans 100 to 300, so at 150 it sees time 150 - 100 = 50 and duration 300 - 100 =
    // 200.
    EXPECT_EQ(calls[1].time, 50);
    EXPECT_EQ(calls[1].duration, 200);
}

TEST_F(PlayerTest, FaderSeesItsNeighboursJoinedToTheFrame) {
    Add(0, 0, 99, &effect_, 0x00000011);
    TEffect* fade = Add(0, 100, 119, &fader_);
    TEffect* next = Add(0, 120, 300, &effect_, 0x00000022, 1);
    Add(0, 301, 320, &fader_);
    // At 110 the fader 100 to 119 is active; source A is the effect before it, and source B the
    // effect after it added in mode 1 onto a frame that is still black, so 0x22.
    player_.RenderAt(110);
    EXPECT_EQ(lastSourceAPixel, 0x11u);
    EXPECT_EQ(lastSourceBPixel, 0x22u + 0u);
    EXPECT_NE(lastSourceA, lastSourceB);
    // The effect after the fader runs its span from the fader's start.
    const auto render = std::find_if(calls.begin(), calls.end(), [&](const Call& c) {
        return c.what == "render" && c.settings == next->settings;
    });
    ASSERT_NE(render, calls.end());
    // The effect after the fader is timed from the fader's start, 110 - 100 = 10; its duration is
    // its own 300 - 120 = 180 plus the lengths of the faders on both sides, 119 - 100 = 19 and 320
    // - 301 = 19.
    EXPECT_EQ(render->time, 10);
    EXPECT_EQ(render->duration, 180 + 19 + 19);
    // The fader is called after both neighbours have been rendered.
    EXPECT_EQ(calls.back().what, "fade");
    EXPECT_EQ(calls.back().time, 10);
    EXPECT_EQ(calls.back().duration, 19);
    (void)fade;
}

TEST_F(PlayerTest, FaderAtTheHeadGetsTheUnchangedFrameAsSourceA) {
    Add(0, 0, 300, &effect_, 0x00000005);
    Add(1, 0, 19, &fader_);
    Add(1, 20, 100, &effect_, 0x00000030, 1);
    // The effect after the fader adds 0x30 onto the first track's 0x05, giving 0x35; with nothing
    // before the fader, source A is the frame drawn so far.
    player_.RenderAt(10);
    EXPECT_EQ(lastSourceAPixel, 0x05u);
    EXPECT_EQ(lastSourceBPixel, 0x35u);
}

TEST_F(PlayerTest, FaderWithoutNeighboursGetsOneSurfaceTwice) {
    Add(0, 0, 300, &effect_, 0x00000007);
    Add(1, 0, 19, &fader_);
    player_.RenderAt(10);
    // With neither neighbour present both sources point at one surface, which holds the frame.
    EXPECT_EQ(lastSourceA, lastSourceB);
    EXPECT_EQ(lastSourceAPixel, 0x07u);
}

TEST_F(PlayerTest, FaderNeighbourOfAFaderIsABlackImageInItsMode) {
    Add(0, 0, 300, &effect_, 0x00000050);
    Add(1, 0, 9, &fader_);
    TEffect* second = Add(1, 10, 19, &fader_);
    player_.RenderAt(12);
    // Source A: the first fader as a neighbour, black in mode 0 at 255.
    EXPECT_EQ(lastSourceAPixel, 0u);
    EXPECT_EQ(lastSourceBPixel, 0x50u);  // no effect after: the frame
    (void)second;
}

TEST_F(PlayerTest, SwitchedOffNeighbourCountsAsMissing) {
    Add(0, 0, 300, &effect_, 0x00000009);
    TEffect* before = Add(1, 0, 9, &effect_, 0x00000070);
    Add(1, 10, 19, &fader_);
    before->enabled = 0;
    // The switched-off effect is neither initialised nor rendered, so the fader gets one surface
    // twice as if it had no neighbours.
    player_.RenderAt(12);
    EXPECT_EQ(lastSourceA, lastSourceB);
    EXPECT_EQ(lastSourceAPixel, 0x09u);
    for (const Call& c : calls) EXPECT_NE(c.settings, before->settings) << c.what;
}

}  // namespace

namespace {

// Ranges across the whole position range (set through the model, not Fit):
// the times and lengths the plug-ins see are clamped, never overflowed.
TEST_F(PlayerTest, HostileRangesGiveClampedTimes) {
    // The fader covers INT32_MIN to -1 and the effect 0 to INT32_MAX, so they adjoin with no
    // position between them.
    Add(0, INT32_MIN, -1, &fader_);
    Add(0, 0, INT32_MAX, &effect_, 0x010203);
    // At INT32_MAX only the effect is drawn: time and duration are both INT32_MAX - 0.
    player_.RenderAt(INT32_MAX);
    ASSERT_EQ(calls.size(), 2u);  // init, render
    EXPECT_EQ(calls[1].time, INT32_MAX);
    EXPECT_EQ(calls[1].duration, INT32_MAX);
    calls.clear();
    player_.RenderAt(-1);  // the fader, with the effect after it as source B
    ASSERT_EQ(calls.back().what, "fade");
    // The fader's time is -1 - INT32_MIN and so is its duration, both exactly INT32_MAX.
    EXPECT_EQ(calls.back().time, INT32_MAX);
    EXPECT_EQ(calls.back().duration, INT32_MAX);
}

}  // namespace
