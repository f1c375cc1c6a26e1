/*
 * These tests drive a sequence model in which tracks hold effects ordered by position. They cover
 * position look-ups, the clamping done by Fit, track indices and vertical positions, spans around
 * fader effects, the release of plugin instances as playback moves, the track and effect counts,
 * the notices shown on misuse, and arithmetic at the ends of the int32 range. Every test builds a
 * Timeline fixture: four tracks and two plugins whose done callback records which settings it was
 * handed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/ui/message_box.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"

namespace {

// Each done callback appends here, so the tests can check which settings were released and in what
// order. Each Timeline clears it, so a test sees only its own calls.
std::vector<PluginSettings*> doneCalls;
void RecordDone(PluginSettings* settings) {
    doneCalls.push_back(settings);
}

// The fixture appends four tracks, so trackCount is 4 and the last track has index 3. Both plugins
// share the recording callback and differ only in kind; faderPlugin is the one whose neighbours
// widen an effect's span.
struct Timeline {
    Timeline() {
        for (int i = 0; i < 4; ++i) sequence.AppendTrack();
        effectPlugin.kind = 0;
        effectPlugin.done = RecordDone;
        faderPlugin.kind = 1;
        faderPlugin.done = RecordDone;
        doneCalls.clear();
    }
    // Links the new effect after whatever EffectBefore(start) returns, then calls Fit. The
    // returned effect can therefore hold a different start and end from the ones asked for.
    TEffect* Add(TTrack* track, int32_t start, int32_t end, TPlugin* plugin = nullptr) {
        auto* e = new TEffect(track);
        e->start = start;
        e->end = end;
        e->plugin = plugin;
        e->settings = AllocateSettings(16);
        e->InsertAfter(track->EffectBefore(start));
        e->Fit();
        return e;
    }
    TTrack* First() { return sequence.firstTrack; }
    TSequence sequence;
    TPlugin effectPlugin;
    TPlugin faderPlugin;
};

TEST(SequenceModel, EmptySequenceHasNoRange) {
    Timeline t;
    EXPECT_EQ(t.sequence.trackCount, 4);
    // With no effects on any track, both ends of the range are -1.
    EXPECT_EQ(t.sequence.StartPosition(), -1);
    EXPECT_EQ(t.sequence.EndPosition(), -1);
    EXPECT_EQ(t.sequence.LastTrack()->Index(), 3);
    // 192 is 3 × 64, which agrees with TrackAtY(64) later returning the second track.
    EXPECT_EQ(t.sequence.LastTrack()->top, 192);
}

TEST(SequenceModel, LooksUpEffectsByPosition) {
    Timeline t;
    TEffect* a = t.Add(t.First(), 0, 99);
    TEffect* b = t.Add(t.First(), 100, 199);
    EXPECT_EQ(t.First()->EffectAt(99), a);
    EXPECT_EQ(t.First()->EffectAt(100), b);
    EXPECT_EQ(t.First()->EffectAt(200), nullptr);
    // EffectBefore gives the last effect starting at or before the position: b starts at 100.
    // Nothing starts at or before -5, so that call gives null.
    EXPECT_EQ(t.First()->EffectBefore(150), b);
    EXPECT_EQ(t.First()->EffectBefore(-5), nullptr);

    TTrack* second = t.First()->next;
    t.Add(second, 10, 20);
    t.Add(second, 40, 50);
    // 30 lies in the gap between 10..20 and 40..50, so no effect covers it.
    EXPECT_EQ(second->EffectAt(30), nullptr);
    // The range spans all tracks: the earliest start is 0 and the latest end is 199.
    EXPECT_EQ(t.sequence.StartPosition(), 0);
    EXPECT_EQ(t.sequence.EndPosition(), 199);
}

TEST(SequenceModel, FitKeepsEffectsApartAndNonNegative) {
    Timeline t;
    t.Add(t.First(), 0, 9);
    t.Add(t.First(), 50, 70);
    // Asked for 5..60, Fit moves the start to 10, one past the previous end of 9. It moves the end
    // to 49, one before the next start of 50.
    TEffect* middle = t.Add(t.First(), 5, 60);
    EXPECT_EQ(middle->start, 10);
    EXPECT_EQ(middle->end, 49);
    // The track has no earlier effect, so the only clamp is at 0.
    TEffect* early = t.Add(t.First()->next, -8, 3);
    EXPECT_EQ(early->start, 0);
    EXPECT_EQ(early->end, 3);
}

TEST(SequenceModel, TracksByStoredIndex) {
    Timeline t;
    // A stored index is one less than Index(): -1 gives the first track and 2 gives the last.
    // Index 3 is past the end.
    EXPECT_EQ(t.sequence.TrackAtStoredIndex(-1), t.First());
    EXPECT_EQ(t.sequence.TrackAtStoredIndex(2), t.sequence.LastTrack());
    EXPECT_EQ(t.sequence.TrackAtStoredIndex(3), nullptr);
    EXPECT_EQ(t.sequence.TrackAtY(64), t.First()->next);
    // Four tracks of 64 end at 256, so that y lies below every track.
    EXPECT_EQ(t.sequence.TrackAtY(256), nullptr);
}

TEST(SequenceModel, SpanCoversNeighbouringFaders) {
    Timeline t;
    t.Add(t.First(), 100, 119, &t.faderPlugin);
    TEffect* effect = t.Add(t.First(), 120, 300, &t.effectPlugin);
    t.Add(t.First(), 301, 320, &t.faderPlugin);
    // The fader just before the effect pulls the span start back to 100.
    EXPECT_EQ(effect->SpanStart(), 100);
    EXPECT_EQ(effect->SpanLength(), 218);
    EXPECT_EQ(effect->GapLength(), 180);
    // The last effect on the track, which has no next effect, reports 65535.
    EXPECT_EQ(effect->next->GapLength(), 65535);
}

TEST(SequenceModel, ReleasePassedEffectsKeepsCurrentAndPrevious) {
    Timeline t;
    TEffect* e[3] = {t.Add(t.First(), 0, 9, &t.effectPlugin),
                     t.Add(t.First(), 10, 19, &t.effectPlugin),
                     t.Add(t.First(), 20, 29, &t.effectPlugin)};
    for (TEffect* x : e) {
        x->initialised = 1;
        x->needsInit = 0;
    }
    // Position 25 is inside e[2]. e[2] and the effect before it are kept, so only e[0] is released
    // and reset.
    t.sequence.ReleasePassedEffects(25);
    EXPECT_EQ(doneCalls, std::vector<PluginSettings*>{e[0]->settings});
    EXPECT_EQ(e[0]->initialised, 0);
    EXPECT_EQ(e[0]->needsInit, 1);
    EXPECT_EQ(e[1]->initialised, 1);
    EXPECT_EQ(e[2]->initialised, 1);
    // Between effects nothing is released.
    t.sequence.ReleasePassedEffects(40);
    EXPECT_EQ(doneCalls.size(), 1u);
}

// The look-ups start from the effect last found: in any order of positions,
// and after the effect it remembers is removed, they give what a walk from
// the head gives.
TEST(SequenceModel, LookUpsFromAnyPreviousPlaceMatchAWalkFromTheHead) {
    Timeline t;
    std::vector<TEffect*> effects;
    for (int32_t i = 0; i < 50; ++i) effects.push_back(t.Add(t.First(), i * 10, i * 10 + 6));
    auto walkAt = [&](int32_t p) -> TEffect* {
        for (TEffect* e = t.First()->firstEffect; e && e->start <= p; e = e->next)
            if (p <= e->end) return e;
        return nullptr;
    };
    auto walkBefore = [&](int32_t p) {
        TEffect* before = nullptr;
        for (TEffect* e = t.First()->firstEffect; e && e->start <= p; e = e->next) before = e;
        return before;
    };
    uint32_t state = 7;
    for (int i = 0; i < 2000; ++i) {
        // The state is a linear congruential step. After the shift the value is non-negative, so p
        // runs from -20 to 519. That covers positions before the first effect at 0 and after the
        // last end at 496.
        state = state * 1103515245u + 12345u;
        const int32_t p = static_cast<int32_t>(state >> 8) % 540 - 20;
        ASSERT_EQ(t.First()->EffectAt(p), walkAt(p)) << p;
        ASSERT_EQ(t.First()->EffectBefore(p), walkBefore(p)) << p;
        if (i == 1000) effects[25]->Remove();  // the one just found, perhaps
    }
}

// Released effects are remembered: going on walks back only to where the last
// call stopped, and coming back before that point walks back to the head.
TEST(SequenceModel, ReleasePassedEffectsAfterScrubbingBackAndForth) {
    Timeline t;
    std::vector<TEffect*> effects;
    for (int32_t i = 0; i < 8; ++i)
        effects.push_back(t.Add(t.First(), i * 10, i * 10 + 9, &t.effectPlugin));
    // Marks the effect under index and its neighbours as initialised, then releases from the
    // middle of that effect.
    auto show = [&](int32_t index) {
        // What a frame does: the effect under the position and its neighbours.
        for (int32_t i = std::max(index - 1, 0); i <= std::min(index + 1, 7); ++i)
            effects[static_cast<size_t>(i)]->initialised = 1;
        t.sequence.ReleasePassedEffects(index * 10 + 5);
    };
    auto live = [&] {
        std::vector<int32_t> on;
        for (int32_t i = 0; i < 8; ++i)
            if (effects[static_cast<size_t>(i)]->initialised) on.push_back(i);
        return on;
    };
    show(6);
    EXPECT_EQ(live(), (std::vector<int32_t>{5, 6, 7}));
    show(2);  // back: the later ones stay, as the walk goes backwards only
    // Only effects behind position 25 are released. 5, 6 and 7 lie ahead, so they stay live.
    EXPECT_EQ(live(), (std::vector<int32_t>{1, 2, 3, 5, 6, 7}));
    show(5);
    // Moving on to 55 releases 1, 2 and 3, leaving the current effect, the one before it, and the
    // ones after it.
    EXPECT_EQ(live(), (std::vector<int32_t>{4, 5, 6, 7}));
    show(1);
    show(7);
    // Going back to 1 and then forward to 7 leaves only 7 and the effect before it.
    EXPECT_EQ(live(), (std::vector<int32_t>{6, 7}));
}

TEST(SequenceModel, ShutDownEffectsReleasesEveryInstance) {
    Timeline t;
    TEffect* a = t.Add(t.First(), 0, 9, &t.effectPlugin);
    TEffect* b = t.Add(t.First()->next, 0, 9, &t.effectPlugin);
    a->initialised = 1;
    a->needsInit = 0;
    a->settings->changed = 1;
    b->settings->changed = 1;
    t.sequence.ShutDownEffects();
    // Only a was initialised, so done runs once. b is still reset, and the changed flag is cleared
    // on both.
    EXPECT_EQ(doneCalls, std::vector<PluginSettings*>{a->settings});
    for (TEffect* x : {a, b}) {
        EXPECT_EQ(x->initialised, 0);
        EXPECT_EQ(x->needsInit, 1);
        EXPECT_EQ(x->settings->changed, 0);
    }
}

TEST(SequenceModel, CountsFollowCreationAndRemoval) {
    Timeline t;
    TEffect* a = t.Add(t.First(), 0, 9);
    t.Add(t.First(), 10, 19);
    EXPECT_EQ(t.First()->effectCount, 2);
    a->Remove();
    EXPECT_EQ(t.First()->effectCount, 1);
    EXPECT_EQ(t.First()->firstEffect->start, 10);
    EXPECT_EQ(t.First()->firstEffect->prev, nullptr);
    // Constructing a track with a sequence raises trackCount even though the track is never linked
    // in. Its destructor lowers the count again.
    auto* loose = new TTrack(&t.sequence);
    EXPECT_EQ(t.sequence.trackCount, 5);
    delete loose;
    EXPECT_EQ(t.sequence.trackCount, 4);
}

TEST(SequenceModel, MisuseShowsItsNotices) {
    RecordingMessageBoxes boxes;
    // The notices are captured into boxes for as long as scope lives, so the test checks their
    // text instead of showing them.
    ScopedMessageBoxes scope(&boxes);
    Timeline t;
    TTrack track(&t.sequence);
    // A track inserted after nullptr produces the first notice.
    track.InsertAfter(nullptr);
    TEffect orphan(nullptr);
    // An effect with no track produces the second notice, with the caption checked below.
    orphan.InsertAfter(nullptr);
    ASSERT_EQ(boxes.entries.size(), 2u);
    EXPECT_EQ(boxes.entries[0].text, "Track insert after needs successor!");
    EXPECT_EQ(boxes.entries[1].text, "Effect has no parent (InsertAfter)");
    EXPECT_EQ(boxes.entries[1].caption, "Mirador 77");
}

}  // namespace

namespace {

// Positions at the ends of the range: no signed overflow, and Fit leaves no
// effect overlapping the one before it.
TEST(SequenceModel, HostilePositionsDoNotOverflow) {
    Timeline t;
    TEffect* wide = t.Add(t.First(), 0, INT32_MAX);
    TEffect* after = t.Add(t.First(), 5, 10);
    EXPECT_EQ(after->prev, wide);
    // wide reaches INT32_MAX, so Fit can move the start no further than the limit. The start ends
    // up above the end instead of wrapping to a negative value.
    EXPECT_EQ(after->start, INT32_MAX);  // no room: it cannot start after the limit
    EXPECT_GT(after->start, after->end);

    Timeline f;
    TEffect* fader = f.Add(f.First(), 0, 0, &f.faderPlugin);
    TEffect* effect = f.Add(f.First(), 1, 2, &f.effectPlugin);
    TEffect* fader2 = f.Add(f.First(), 3, 4, &f.faderPlugin);
    fader->start = INT32_MIN;
    fader->end = INT32_MAX;
    effect->start = INT32_MIN;
    effect->end = INT32_MAX;
    fader2->start = INT32_MIN;
    fader2->end = INT32_MAX;
    // With every bound set to the extremes, both lengths saturate at INT32_MAX rather than
    // overflowing.
    EXPECT_EQ(effect->SpanLength(), INT32_MAX);
    EXPECT_EQ(effect->GapLength(), INT32_MAX);
    effect->end = INT32_MIN;
    fader2->start = INT32_MIN;
    effect->Fit();  // next.start - 1 below the range
    EXPECT_EQ(effect->end, INT32_MIN);
    // ClampToPosition saturates a 64-bit value into the int32 range at either end.
    EXPECT_EQ(ClampToPosition(int64_t{INT32_MAX} + 1), INT32_MAX);
    EXPECT_EQ(ClampToPosition(int64_t{INT32_MIN} - 1), INT32_MIN);
}

}  // namespace
