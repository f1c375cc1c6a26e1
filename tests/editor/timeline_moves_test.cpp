// Moving, copying, pasting, deleting and duplicating several effects at once.
#include "editor/timeline_moves.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/timeline_grid.h"
#include "player/sequence/sequence.h"

namespace {

class TimelineMovesTest : public ::testing::Test {
protected:
    TimelineMovesTest() {
        for (int i = 0; i < 4; ++i) sequence_.AppendTrack();
    }
    TTrack* Track(int index) const {
        TTrack* t = sequence_.firstTrack;
        while (index-- > 0) t = t->next;
        return t;
    }
    TEffect* Add(int track, int32_t start, int32_t end) {
        auto* e = new TEffect(Track(track));
        e->start = start;
        e->end = end;
        e->InsertAfter(Track(track)->EffectBefore(start));
        e->Fit();
        return e;
    }
    // Each track's ranges, "start-end" joined by spaces, tracks by "|".
    std::string Layout() const {
        std::string text;
        for (TTrack* t = sequence_.firstTrack; t; t = t->next) {
            if (t != sequence_.firstTrack) text += "|";
            int32_t count = 0;
            for (TEffect* e = t->firstEffect; e; e = e->next, ++count) {
                if (e != t->firstEffect) text += " ";
                text += std::to_string(e->start) + "-" + std::to_string(e->end);
                EXPECT_TRUE(!e->next || e->next->prev == e);
                EXPECT_EQ(e->track, t);
            }
            EXPECT_EQ(count, t->effectCount);
        }
        return text;
    }

    TSequence sequence_;
    TimelineGrid grid_{{125, 4, 0}, 0.125, GridDivision::Beat};
};

TEST_F(TimelineMovesTest, MovesAlongTimeAndAcrossTracksOrRefusesWhole) {
    TEffect* a = Add(0, 0, 59);
    TEffect* b = Add(0, 120, 179);
    Add(1, 240, 299);
    const struct {
        const char* name;
        std::vector<TEffect*> effects;
        int64_t units;
        int32_t tracks;
        bool moved;
        std::string layout;
        std::string why;
    } cases[] = {
        {"one along its track past another", {a}, 180, 0, true, "120-179 180-239|240-299||", ""},
        {"back", {a}, -180, 0, true, "0-59 120-179|240-299||", ""},
        {"onto a neighbour",
         {a},
         100,
         0,
         false,
         "0-59 120-179|240-299||",
         "positions 100 to 159 on track 1 overlap an effect at 120 to 179"},
        {"before 0",
         {a, b},
         -60,
         0,
         false,
         "0-59 120-179|240-299||",
         "it would start before position 0"},
        {"both to the next track", {a, b}, 0, 1, true, "|0-59 120-179 240-299||", ""},
        {"past the last track", {a}, 0, 3, false, "|0-59 120-179 240-299||", "there is no track 5"},
        {"both on, over each other's places", {a, b}, 60, 2, true, "|240-299||60-119 180-239", ""},
        {"one back, beside the one that stayed", {b}, 0, -2, true, "|180-239 240-299||60-119", ""},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(MoveEffects(sequence_, c.effects, c.units, c.tracks, &why), c.moved) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        EXPECT_EQ(Layout(), c.layout) << c.name;
    }
}

TEST_F(TimelineMovesTest, PasteKeepsTracksAndPlacesOrRefuses) {
    TEffect* a = Add(0, 0, 59);
    TEffect* b = Add(2, 60, 119);
    Add(0, 480, 539);
    const EffectClipboard clipboard = CopyEffects(sequence_, {b, a});
    ASSERT_EQ(clipboard.items.size(), 2u);
    EXPECT_EQ(clipboard.Length(), 119);
    std::string why;
    EXPECT_EQ(PasteEffects(sequence_, clipboard, 240, &why).size(), 2u) << why;
    EXPECT_EQ(Layout(), "0-59 240-299 480-539||60-119 300-359|");
    EXPECT_TRUE(PasteEffects(sequence_, clipboard, 450, &why).empty());
    EXPECT_EQ(why, "positions 450 to 509 on track 1 overlap an effect at 480 to 539");
    EXPECT_EQ(Layout(), "0-59 240-299 480-539||60-119 300-359|");
    EXPECT_TRUE(PasteEffects(sequence_, {}, 0, &why).empty());
    EXPECT_EQ(why, "nothing has been copied");
}

TEST_F(TimelineMovesTest, DuplicatesToTheNextFreeBeat) {
    TEffect* a = Add(0, 10, 69);  // off the grid
    Add(0, 90, 200);
    TEffect* c = Add(1, 130, 170);
    std::string why;
    // A alone: the first beat after 200 where 60 units fit.
    std::vector<TEffect*> made = DuplicateEffects(sequence_, {a}, grid_, &why);
    ASSERT_EQ(made.size(), 1u) << why;
    EXPECT_EQ(made[0]->start, 240);
    EXPECT_EQ(made[0]->end, 299);
    // A and c together keep their distance: the earliest start on a beat
    // behind them where both fit.
    made = DuplicateEffects(sequence_, {a, c}, grid_, &why);
    ASSERT_EQ(made.size(), 2u) << why;
    EXPECT_EQ(Layout(), "10-69 90-200 240-299 300-359|130-170 420-460||");
    DeleteEffects(sequence_, made);
    EXPECT_EQ(Layout(), "10-69 90-200 240-299|130-170||");
}

}  // namespace

namespace {

// The tempo, the markers and a track's name come and go with undo and redo.
TEST(SequenceChangeTest, TempoMarkersAndTrackNamesAreUndone) {
    TSequence sequence;
    for (int i = 0; i < 2; ++i) sequence.AppendTrack();
    const SequenceSnapshot before = TakeSnapshot(sequence);
    sequence.tempo = {125, 4, 0};
    sequence.markers.push_back({"drop", 960});
    sequence.firstTrack->next->name = "Lights";
    const SequenceChange change = Difference(before, TakeSnapshot(sequence));
    EXPECT_FALSE(change.Empty());
    ApplySequenceChange(sequence, change, false);
    EXPECT_EQ(sequence.tempo, SequenceTempo{});
    EXPECT_TRUE(sequence.markers.empty());
    EXPECT_EQ(sequence.firstTrack->next->name, "");
    ApplySequenceChange(sequence, change, true);
    EXPECT_EQ(sequence.tempo.bpm, 125);
    ASSERT_EQ(sequence.markers.size(), 1u);
    EXPECT_EQ(sequence.markers[0].name, "drop");
    EXPECT_EQ(sequence.firstTrack->next->name, "Lights");
}

}  // namespace
