// Time typed in seconds in the editor's window: exact timeline units at every
// zoom, amounts that cannot be done refused, every operation logged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/editor_window.h"
#include "editor/log_pane.h"
#include "player/sequence/sequence.h"
#include "tests/editor/editor_events.h"

namespace fs = std::filesystem;

namespace {

// Every effect's range, track by track.
std::vector<std::pair<int32_t, int32_t>> Ranges(const TSequence& s) {
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (TTrack* t = s.firstTrack; t; t = t->next)
        for (TEffect* e = t->firstEffect; e; e = e->next) ranges.emplace_back(e->start, e->end);
    return ranges;
}

class EditorTimeSessionTest : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        if (IsSkipped()) return;
        // The bundled production: 0.125 units a millisecond, a bar of 1.92 s
        // is 240 units.
        fs::copy_file(fs::path(SOURCE_DIR) / "data" / "production.toml", dir_ / "production.toml");
    }
};

TEST_F(EditorTimeSessionTest, OneBarInsertedIsExactlyItsUnitsAtEveryZoom) {
    EditorWindow editor(Options());
    ASSERT_TRUE(ShowAndOpen(editor, "production.toml"));
    TSequence* s = editor.Sequence();
    const auto before = Ranges(*s);
    // At the start of a bar: effects that cover it grow a bar, later ones move.
    for (int32_t zoom : {1, 4, 32}) {
        while (s->zoom < zoom) editor.ZoomOut();
        while (s->zoom > zoom) editor.ZoomIn();
        ASSERT_EQ(s->zoom, zoom);
        editor.SetPlayhead(7680);
        ASSERT_TRUE(editor.InsertTimeTyped("1.92"));
        EXPECT_EQ(editor.Log().Line(0),
                  "Inserted 0:01.92 (240 units) at 1:01.44 (position 7680) on every track.");
        const auto after = Ranges(*s);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            const auto [start, end] = before[i];
            EXPECT_EQ(after[i].first, start > 7680 ? start + 240 : start) << i;
            EXPECT_EQ(after[i].second, end >= 7680 ? end + 240 : end) << i;
        }
        ASSERT_TRUE(editor.Undo());
        EXPECT_EQ(Ranges(*s), before);
    }
}

TEST_F(EditorTimeSessionTest, AmountsThatCannotBeDoneAreRefused) {
    EditorWindow editor(Options());
    ASSERT_TRUE(ShowAndOpen(editor, "production.toml"));
    TSequence* s = editor.Sequence();
    const auto before = Ranges(*s);
    editor.SetPlayhead(7680);
    const struct {
        const char* typed;
        const char* said;
    } cases[] = {
        {"-1e9", "-1e9 s is more time than a timeline holds."},
        {"1e9", "1e9 s is more time than a timeline holds."},
        {"-100000",
         "Only 0 units are free at position 7680 on track 1; 12500000 cannot be "
         "taken away. Nothing was changed."},
        {"abc", "\"abc\" is not a number of seconds."},
        {"0.001", "0.001 s is less than one timeline unit."},
        {"17179800",
         "Track 1 would run past the last position there is (2147483647). "
         "Nothing was changed."},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(editor.InsertTimeTyped(c.typed)) << c.typed;
        ASSERT_FALSE(boxes_.entries.empty());
        EXPECT_EQ(boxes_.entries.back().text, c.said) << c.typed;
        EXPECT_EQ(Ranges(*s), before) << c.typed;
    }
    EXPECT_FALSE(editor.Document().CanUndo());

    // The rest of a track: by exactly one second, logged; back only as far
    // as the time before it is free.
    s->selectedEffect = s->firstTrack->firstEffect;
    editor.SetPlayhead(7000);
    ASSERT_TRUE(editor.ShiftTrackTyped("1"));
    EXPECT_EQ(s->firstTrack->firstEffect->next->end, 7679);
    EXPECT_EQ(s->firstTrack->firstEffect->next->next->start, 7680 + 125);
    EXPECT_EQ(editor.Log().Line(0),
              "Shifted the effects after 0:56.00 (position 7000) on track 1 later by 0:01.00 "
              "(125 units).");
    EXPECT_FALSE(editor.ShiftTrackTyped("-2"));
    EXPECT_EQ(boxes_.entries.back().text,
              "Only 125 units are free before the effects to shift; they cannot move back by "
              "250. Nothing was changed.");
    EXPECT_FALSE(editor.ShiftTrackTyped("-1e9"));
    ASSERT_TRUE(editor.ShiftTrackTyped("-1"));
    EXPECT_EQ(Ranges(*s), before);
}

}  // namespace
