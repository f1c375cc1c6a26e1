// Preparing ahead: the same calls in the same order as on demand, only
// earlier.
#include "player/sequence/effects_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "player/plugin_host/plugin.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"

namespace {

struct Settings {
    int32_t changed;
    int32_t reserved;
    int32_t id;
};

std::vector<std::string> calls;

std::string Id(PluginSettings* s) {
    return std::to_string(reinterpret_cast<Settings*>(s)->id);
}
void Init(PluginSettings* s, RenderParams) {
    calls.push_back("init " + Id(s));
}
void Done(PluginSettings* s) {
    calls.push_back("done " + Id(s));
}
int32_t Render(PluginSettings* s, RenderParams) {
    calls.push_back("render " + Id(s));
    return 1;
}

class EffectsAheadTest : public testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        for (int i = 0; i < 3; ++i) sequence_.AppendTrack();
        for (TPlugin* p : {&effect_, &fader_}) {
            p->init = Init;
            p->done = Done;
            p->render = Render;
            p->info.settingsSize = sizeof(Settings);
        }
        fader_.kind = 1;
        ASSERT_TRUE(player_.CreateSurfaces(32, 8));
        player_.sequence = &sequence_;
    }
    TEffect* Add(int track, int32_t start, int32_t end, TPlugin* plugin, int32_t id) {
        TTrack* t = sequence_.TrackAtStoredIndex(track - 1);
        auto* e = new TEffect(t);
        e->plugin = plugin;
        e->start = start;
        e->end = end;
        e->settings = AllocateSettings(sizeof(Settings));
        reinterpret_cast<Settings*>(e->settings)->id = id;
        e->InsertAfter(t->EffectBefore(start));
        return e;
    }
    // Two tracks: effect 1, fader 2, effect 3 (with fader 4 after it) on
    // the first; effects 5 and 6 on the second; effect 7 switched off.
    void Timeline() {
        Add(0, 0, 9, &effect_, 1);
        Add(0, 10, 19, &fader_, 2);
        Add(0, 20, 39, &effect_, 3);
        Add(0, 40, 44, &fader_, 4);
        Add(1, 5, 24, &effect_, 5);
        Add(1, 25, 50, &effect_, 6);
        Add(2, 30, 35, &effect_, 7)->enabled = 0;
    }
    // Plays every step-th position as the loop does; with a horizon, the
    // turn prepares ahead after its frame. Returns the inits in order, and
    // in *late the inits that happened inside a frame other than the first.
    std::vector<std::string> Play(int32_t step, int32_t horizon, std::vector<std::string>* late) {
        EffectsAhead ahead(&player_);
        std::vector<std::string> inits;
        for (int32_t position = 0; position <= 50; position += step) {
            const size_t before = calls.size();
            player_.RenderAt(position);
            for (size_t i = before; i < calls.size(); ++i) {
                if (calls[i].rfind("init", 0) != 0) continue;
                inits.push_back(calls[i]);
                if (position > 0) late->push_back(calls[i] + " at " + std::to_string(position));
            }
            sequence_.ReleasePassedEffects(position);
            const size_t prepared = calls.size();
            while (ahead.PrepareNext(position, horizon)) {
            }
            for (size_t i = prepared; i < calls.size(); ++i)
                if (calls[i].rfind("init", 0) == 0) inits.push_back(calls[i]);
        }
        return inits;
    }

    TPlugin effect_;
    TPlugin fader_;
    TSequence sequence_;
    TPlayer player_;
};

TEST_F(EffectsAheadTest, InstancesAreInitialisedBeforeTheirFirstFrameInTheOrderOfOnDemand) {
    Timeline();
    std::vector<std::string> late;
    const std::vector<std::string> onDemand = Play(1, 0, &late);
    EXPECT_EQ(onDemand, (std::vector<std::string>{"init 1", "init 5", "init 3", "init 2", "init 6",
                                                  "init 4"}));
    EXPECT_EQ(late.size(), 5u);  // every one but the first frame's
    sequence_.ShutDownEffects();
    calls.clear();
    late.clear();
    EXPECT_EQ(Play(1, 16, &late), onDemand);
    EXPECT_TRUE(late.empty()) << late.front();
    // Frames further apart, a horizon shorter than the gap between them:
    // the first frame after a start may still prepare, never in another order.
    sequence_.ShutDownEffects();
    calls.clear();
    late.clear();
    EXPECT_EQ(Play(3, 2, &late), onDemand);
}

TEST_F(EffectsAheadTest, OnlyWhatIsDueWithinTheHorizonAndNotReady) {
    Timeline();
    EffectsAhead ahead(&player_);
    player_.RenderAt(0);
    EXPECT_EQ(ahead.NextDue(0, 4), nullptr);  // effect 5 starts at 5
    TEffect* five = ahead.NextDue(0, 5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(reinterpret_cast<Settings*>(five->settings)->id, 5);
    EXPECT_EQ(ahead.NextDue(0, 0), nullptr);
    // A fader's neighbours come before the fader itself.
    ASSERT_TRUE(ahead.PrepareNext(0, 5));
    TEffect* next = ahead.NextDue(0, 10);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(reinterpret_cast<Settings*>(next->settings)->id, 3);
    // Changed settings make a prepared instance due again: done, then init.
    ASSERT_TRUE(ahead.PrepareNext(0, 10));  // 3
    ASSERT_TRUE(ahead.PrepareNext(0, 10));  // 2
    EXPECT_EQ(ahead.NextDue(0, 10), nullptr);
    five->settings->changed = 1;
    calls.clear();
    ASSERT_TRUE(ahead.PrepareNext(0, 10));
    EXPECT_EQ(calls, (std::vector<std::string>{"done 5", "init 5"}));
    EXPECT_EQ(five->settings->changed, 0);
    // The switched-off effect is never prepared.
    while (ahead.PrepareNext(0, 100)) {
    }
    for (TEffect* e = sequence_.TrackAtStoredIndex(1)->firstEffect; e; e = e->next)
        EXPECT_EQ(e->initialised, 0);
    // Without a sequence nothing is due.
    player_.sequence = nullptr;
    EXPECT_EQ(ahead.NextDue(0, 100), nullptr);
}

TEST_F(EffectsAheadTest, PassedInstancesAreReleasedAndAJumpPreparesOnDemand) {
    Timeline();
    std::vector<std::string> late;
    Play(1, 16, &late);
    // Under fader 4, effects 1 and 2 lay two places or more behind: released;
    // effect 5 is only one place behind effect 6.
    for (const char* released : {"done 1", "done 2"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), released), calls.end()) << released;
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "done 5"), calls.end());
    sequence_.ShutDownEffects();
    calls.clear();
    player_.RenderAt(30);  // a jump: the frame prepares what it renders
    EXPECT_EQ(calls, (std::vector<std::string>{"init 3", "render 3", "init 6", "render 6"}));
}

TEST(EffectsAhead, ASecondOfTheTimeline) {
    EXPECT_EQ(EffectsAhead::SecondOf(0.0625f), 62);
    EXPECT_EQ(EffectsAhead::SecondOf(0), 0);
    EXPECT_EQ(EffectsAhead::SecondOf(-1), 0);
    EXPECT_EQ(EffectsAhead::SecondOf(1e30f), 1 << 24);
    EXPECT_EQ(EffectsAhead::SecondOf(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
