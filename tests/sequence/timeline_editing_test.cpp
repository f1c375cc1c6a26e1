// The timeline editor's operations on the model, with the visuals recorded
// instead of drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "platform/ui/recording_timeline.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/sequence.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;
using Entry = RecordingMessageBoxes::Entry;

// Indices follow the manager's scan order; SetUp checks that index 1 is "Test Fader".
constexpr int kEffectPlugin = 0;  // good_effect.so
constexpr int kFaderPlugin = 1;   // good_fader.so
// Where the test plug-ins count their init and done calls.
constexpr int kInitCountOffset = 268;
constexpr int kDoneCountOffset = 272;

// Compared word for word with the recorded message boxes.
const char* const kNoTrackQuestion =
    "There is no track at this position yet. Do you want to create a new one?";
const char* const kNoSpace =
    "There is not enough space to insert an effect here. Zoom in first, if you want a very "
    "short effect.";

class TimelineEditingTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) /
               ("timeline_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Only these two plug-ins are linked into the fresh directory, so the scan finds exactly
        // two.
        for (const char* name : {"good_effect.so", "good_fader.so"})
            fs::create_symlink(std::string(TEST_PLUGIN_DIR) + name, dir_ / name);
        manager_.Scan(dir_.string() + "/", nullptr);
        ASSERT_EQ(manager_.count, 2);
        ASSERT_STREQ(manager_.At(kFaderPlugin)->info.name, "Test Fader");
        // Gives the sequence its four tracks and their separator lines in box_.
        sequence_.CreateInterface(&box_, &form_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Tracks counted from 1.
    TTrack* Track(int number) { return sequence_.TrackAtStoredIndex(number - 2); }
    TEffect* Add(int trackIndex, int32_t start, int32_t end, int plugin = kEffectPlugin) {
        TTrack* track = Track(trackIndex);
        auto* e = new TEffect(track);
        // A plug-in index below zero leaves the effect unbound, which the tests use for grey
        // effects with no settings.
        if (plugin >= 0) e->BindPlugin(&manager_, plugin);
        e->start = start;
        e->end = end;
        e->InsertAfter(track->EffectBefore(start));
        // Fit sizes and places the effect's visual at the current zoom and scroll.
        e->Fit();
        return e;
    }
    // Visuals here are recording paint boxes, so the cast reaches their recorded bounds, hint,
    // cursor and handlers.
    static RecordingPaintBox* Visual(TEffect* e) {
        return static_cast<RecordingPaintBox*>(e->paintBox);
    }
    static std::vector<int> Bounds(TEffect* e) {
        RecordingPaintBox* v = Visual(e);
        return {v->left, v->top, v->width, v->height};
    }
    static std::pair<int32_t, int32_t> Range(const TEffect* e) { return {e->start, e->end}; }
    // Reads a 32-bit word at a byte offset into the settings; the effect must have settings.
    static int32_t Word(TEffect* e, int offset) {
        return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(e->settings) + offset);
    }

    fs::path dir_;
    RecordingMessageBoxes boxes_;
    // Declared after boxes_, so it is destroyed first and boxes_ outlives it.
    ScopedMessageBoxes scope_{&boxes_};
    TPluginManager manager_;
    RecordingTimelineBox box_;
    RecordingTimelineForm form_;
    // Declared last, so it is destroyed before box_ and form_; deleting a sequence takes its
    // visuals out of the box.
    TSequence sequence_;
};

TEST(TimelineInterface, RefusesAMissingBoxOrForm) {
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    RecordingTimelineBox box;
    RecordingTimelineForm form;
    TSequence withoutForm;
    withoutForm.CreateInterface(&box, nullptr);
    TSequence withoutBox;
    withoutBox.CreateInterface(nullptr, &form);
    // Both calls show the same refusal, once each, and the sequence without a form gets no box, no
    // tracks and no shapes.
    const Entry refused{"Could not create interface: form or box invalid!", ApplicationTitle(),
                        MB_OK};
    EXPECT_EQ(boxes.entries, (std::vector<Entry>{refused, refused}));
    EXPECT_EQ(withoutForm.box, nullptr);
    EXPECT_EQ(withoutForm.trackCount, 0);
    EXPECT_TRUE(box.shapes.empty());
}

TEST_F(TimelineEditingTest, InterfaceGivesFourTracksWithSeparatorLines) {
    EXPECT_EQ(sequence_.box, &box_);
    EXPECT_EQ(sequence_.form, &form_);
    ASSERT_EQ(sequence_.trackCount, 4);
    ASSERT_EQ(box_.shapes.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const RecordingShape* line = box_.shapes[i];
        EXPECT_EQ((std::vector<int>{line->left, line->top, line->width, line->height}),
                  (std::vector<int>{0, 64 * (i + 1), 20479, 2}));
    }
    // Deleting the sequence takes every visual out of the box.
    Add(1, 0, 100);
    {
        TSequence other;
        other.CreateInterface(&box_, &form_);
        // A second sequence on the same box adds its own four lines; leaving the block deletes it
        // and removes them, while the paint box from Add stays.
        EXPECT_EQ(box_.shapes.size(), 8u);
    }
    EXPECT_EQ(box_.shapes.size(), 4u);
    EXPECT_EQ(box_.paintBoxes.size(), 1u);
}

TEST_F(TimelineEditingTest, ClickInsertsA64PixelEffectCentredOnIt) {
    // Zoom 32, no scroll: x = 100 covers 68 x 32 to 132 x 32.
    sequence_.selectedEffect = Add(2, 0, 10);
    // At zoom 32, x 100 is position 3200; the 64-pixel effect spans pixels 68 to 132, units 2176
    // to 4224, and 3 reports an insert.
    EXPECT_EQ(sequence_.InsertEffectAt(100, 10, kFaderPlugin, &manager_), 3);
    EXPECT_EQ(sequence_.selectedEffect, nullptr);
    TEffect* e = Track(1)->firstEffect;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Range(e), std::make_pair(2176, 4224));
    EXPECT_EQ(e->plugin, manager_.At(kFaderPlugin));
    // Width 65 counts both end pixels, 132 - 68 + 1.
    EXPECT_EQ(Bounds(e), (std::vector<int>{68, 0, 65, 64}));
    EXPECT_EQ(Visual(e)->hint, "Click to edit");
    EXPECT_TRUE(Visual(e)->hintShown);

    // Scrolled by 10 pixels the same place is at x = 90; on the second track.
    sequence_.SetScroll(10);
    // With scroll 10, x 90 is timeline pixel 100; y 127 is the last row of track 2, rows 64 to
    // 127.
    EXPECT_EQ(sequence_.InsertEffectAt(90, 64 + 63, kEffectPlugin, &manager_), 3);
    // Track 2 already holds the 0 to 10 effect, so the new one is second.
    TEffect* second = Track(2)->firstEffect->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Range(second), std::make_pair(2176, 4224));
    // Left 58 is 68 less the scroll of 10.
    EXPECT_EQ(Bounds(second), (std::vector<int>{58, 64, 65, 64}));
    EXPECT_TRUE(boxes_.entries.empty());
}

TEST_F(TimelineEditingTest, ClickBelowTheTracksAsksForANewOne) {
    const Entry question{kNoTrackQuestion, "Candlewheel", MB_YESNO | MB_ICONQUESTION};
    boxes_.answer = IDNO;
    // y 256 is just below four 64-pixel tracks; answered no, the call returns 1 and adds no track.
    EXPECT_EQ(sequence_.InsertEffectAt(100, 256, kEffectPlugin, &manager_), 1);
    EXPECT_EQ(sequence_.trackCount, 4);
    boxes_.answer = IDYES;
    // Answered yes, a fifth track is made but no effect, and the call still returns 1.
    EXPECT_EQ(sequence_.InsertEffectAt(100, 300, kEffectPlugin, &manager_), 1);
    EXPECT_EQ(boxes_.entries, (std::vector<Entry>{question, question}));
    ASSERT_EQ(sequence_.trackCount, 5);
    EXPECT_EQ(sequence_.LastTrack()->firstEffect, nullptr);  // a track, no effect
    // The new separator is at 5 * 64 = 320.
    EXPECT_EQ(box_.shapes.back()->top, 320);
    // Now the same click lands on the new track.
    EXPECT_EQ(sequence_.InsertEffectAt(100, 300, kEffectPlugin, &manager_), 3);
    EXPECT_NE(sequence_.LastTrack()->firstEffect, nullptr);
}

TEST_F(TimelineEditingTest, PluginIndexMinusOneInsertsNothingMinusTwoAGreyEffect) {
    EXPECT_EQ(sequence_.InsertEffectAt(100, 10, -1, &manager_), 1);
    EXPECT_EQ(Track(1)->firstEffect, nullptr);
    EXPECT_TRUE(boxes_.entries.empty());
    // -2 shows a message yet still inserts an effect with no plug-in and no settings, returning 3.
    EXPECT_EQ(sequence_.InsertEffectAt(100, 10, -2, &manager_), 3);
    EXPECT_EQ(boxes_.entries,
              (std::vector<Entry>{{"Plugin -2 indicates error!", ApplicationTitle(), MB_OK}}));
    ASSERT_NE(Track(1)->firstEffect, nullptr);
    EXPECT_EQ(Track(1)->firstEffect->plugin, nullptr);
    EXPECT_EQ(Track(1)->firstEffect->settings, nullptr);
}

// The room test: what the new effect would get between its neighbours,
// against 16 pixels at the current zoom.
TEST_F(TimelineEditingTest, RefusesOnlyWhereTheNewEffectWouldHaveNoRoom) {
    const Entry refusal{kNoSpace, "Candlewheel", MB_ICONINFORMATION};
    // A short effect long before the click does not stand in the way.
    Add(1, 2000, 2010);
    Add(1, 20000, 30000);
    // x 200 is position 6400, giving 5376 to 7424; the 2000 to 2010 effect ends well before.
    EXPECT_EQ(sequence_.InsertEffectAt(200, 10, kEffectPlugin, &manager_), 3);
    EXPECT_EQ(Range(Track(1)->firstEffect->next), std::make_pair(5376, 7424));

    // Inside a long effect there is no room after it.
    Add(2, 0, 9999);
    // x 100 is 3200, inside 0 to 9999, so the insert is refused and 2 returned.
    EXPECT_EQ(sequence_.InsertEffectAt(100, 70, kEffectPlugin, &manager_), 2);
    // Partly over it: the effect starts behind it.
    EXPECT_EQ(sequence_.InsertEffectAt(300, 70, kEffectPlugin, &manager_), 3);
    EXPECT_EQ(Range(Track(2)->firstEffect->next), std::make_pair(10000, 10624));

    // A gap of 100 units: 3 pixels at zoom 32, 12 at 8, 50 at 2.
    Add(3, 0, 3199);
    Add(3, 3300, 9999);
    // x 101 is 3232, inside the gap 3200 to 3299; its 100 units are 3 pixels at zoom 32, under 16.
    EXPECT_EQ(sequence_.InsertEffectAt(101, 130, kEffectPlugin, &manager_), 2);
    // Zoom(4, 1) divides the zoom by 4, 32 to 8, where the gap is 12 pixels; x 404 is again 3232.
    sequence_.Zoom(4, 1);
    EXPECT_EQ(sequence_.InsertEffectAt(3232 / 8, 130, kEffectPlugin, &manager_), 2);
    sequence_.Zoom(4, 1);
    // At zoom 2 the gap is 50 pixels; the 64 pixels centred on 3232 span 3168 to 3296, and the
    // start is moved up to 3200.
    EXPECT_EQ(sequence_.InsertEffectAt(3232 / 2, 130, kEffectPlugin, &manager_), 3);
    EXPECT_EQ(Range(Track(3)->firstEffect->next), std::make_pair(3200, 3296));
    // Three refusals: track 2 at zoom 32, and track 3 at zooms 32 and 8.
    EXPECT_EQ(boxes_.entries, (std::vector<Entry>{refusal, refusal, refusal}));
    EXPECT_EQ(Track(3)->effectCount, 3);
}

TEST_F(TimelineEditingTest, ZoomStaysWithinItsLimitsAndReplacesTheBoxes) {
    TEffect* e = Add(1, 2176, 4224);
    sequence_.zoom = 1;
    sequence_.Zoom(2, 1);
    // The zoom does not go below 1.
    EXPECT_EQ(sequence_.zoom, 1);
    sequence_.zoom = 32;
    sequence_.Zoom(4, 0);
    // Zoom(4, 0) multiplies: 32 becomes 128.
    EXPECT_EQ(sequence_.zoom, 128);
    // 2176 / 128 = 17 and 4224 / 128 = 33, so the width is 33 - 17 + 1 = 17.
    EXPECT_EQ(Bounds(e), (std::vector<int>{17, 0, 17, 64}));
    sequence_.Zoom(0, 1);  // no division by zero
    EXPECT_EQ(sequence_.zoom, 128);
    sequence_.Zoom(1 << 30, 0);  // no overflow
    EXPECT_EQ(sequence_.zoom, 1 << 16);
    sequence_.Zoom(-3, 0);
    // A negative factor ends at the lower limit 1.
    EXPECT_EQ(sequence_.zoom, 1);
    // Zooming changes only visuals, never positions.
    EXPECT_EQ(Range(e), std::make_pair(2176, 4224));
}

TEST_F(TimelineEditingTest, ScrollNeverGoesBelowZeroAndMovesEveryVisual) {
    TEffect* e = Add(1, 3200, 6399);  // pixels 100 to 199
    sequence_.SetScroll(-5);
    EXPECT_EQ(sequence_.scroll, 0);
    sequence_.SetScroll(40);
    EXPECT_EQ(sequence_.scroll, 40);
    // Box scrolls are recorded as negative offsets, the first from the clamp to 0.
    EXPECT_EQ(box_.scrolls, (std::vector<std::pair<int, int>>{{0, 0}, {-40, 0}}));
    // The visual at pixel 100 is now at 100 - 40; the separators move likewise.
    EXPECT_EQ(Visual(e)->left, 60);
    EXPECT_EQ(box_.shapes[0]->left, -40);
    e->Fit();  // placement agrees with the scrolled box
    EXPECT_EQ(Visual(e)->left, 60);
    // (60 + 40) * 32 = 3200: pixels are counted from the scrolled view.
    EXPECT_EQ(sequence_.PositionOfPixel(60), 3200);
    sequence_.SetScroll(-5);
    // -5 clamps to 0 and the visual returns to 100.
    EXPECT_EQ(Visual(e)->left, 100);
}

TEST_F(TimelineEditingTest, DraggingAnEdgeStopsAt16Pixels) {
    TEffect* e = Add(1, 2176, 4224);  // 65 pixels wide at 68
    RecordingPaintBox* v = Visual(e);
    // Near an edge the cursor shows horizontal resize; in the middle, at 30, an arrow.
    v->handlers.mouseMove(4, 10);
    EXPECT_EQ(v->cursor, TimelineCursor::HorizontalResize);
    v->handlers.mouseMove(30, 10);
    EXPECT_EQ(v->cursor, TimelineCursor::Arrow);
    EXPECT_EQ(Range(e), std::make_pair(2176, 4224));  // no drag, no change

    // The left button near the left edge starts drag mode 1 and selects the effect.
    v->handlers.mouseDown(kMouseLeft, 3, 10);
    EXPECT_EQ(e->dragMode, 1);
    EXPECT_EQ(sequence_.selectedEffect, e);
    v->handlers.mouseMove(14, 10);  // 10 pixels to the right
    // 10 pixels at zoom 32 are 320 units.
    EXPECT_EQ(e->start, 2176 + 320);
    v->handlers.mouseMove(60, 10);  // past the limit: 16 pixels remain
    // The minimum width is 16 pixels, 512 units, so the start stops at 4224 - 512 = 3712.
    EXPECT_EQ(Range(e), std::make_pair(4224 - 512, 4224));
    v->handlers.mouseUp(kMouseLeft, 60, 10);
    EXPECT_EQ(e->dragMode, 0);

    // Near the right edge the drag mode is 2.
    v->handlers.mouseDown(kMouseLeft, v->width - 2, 10);
    EXPECT_EQ(e->dragMode, 2);
    v->handlers.mouseMove(-200, 10);
    // Dragged far left, the end stops at the start plus 512.
    EXPECT_EQ(Range(e), std::make_pair(3712, 3712 + 512));
    // Out to the right it stops before the next effect.
    Add(1, 5000, 6000);
    v->handlers.mouseMove(v->width - 4 + 100, 10);
    // The next effect starts at 5000, so the end stops at 4999.
    EXPECT_EQ(Range(e), std::make_pair(3712, 4999));
    // Releasing any button ends the drag, here the middle one.
    v->handlers.mouseUp(kMouseMiddle, 0, 0);
    EXPECT_EQ(e->dragMode, 0);
}

TEST_F(TimelineEditingTest, RightClickSelectsAndOpensTheMenuWithoutDragging) {
    TEffect* e = Add(2, 2176, 4224);
    RecordingPaintBox* v = Visual(e);
    // The right button selects but sets no drag mode, even on the edge.
    v->handlers.mouseDown(kMouseRight, 3, 20);  // on the left edge
    EXPECT_EQ(sequence_.selectedEffect, e);
    EXPECT_EQ(e->dragMode, 0);
    ASSERT_EQ(form_.popups.size(), 1u);
    EXPECT_EQ(form_.popups[0].owner, v);
    // The popup point is the visual's left and top, 68 and 64, plus the click, 3 and 20, added to
    // 1000 and 500.
    EXPECT_EQ(form_.popups[0].screenX, 1000 + 68 + 3);
    EXPECT_EQ(form_.popups[0].screenY, 500 + 64 + 20);
    v->handlers.mouseMove(40, 20);
    // Moving after a right click changes nothing.
    EXPECT_EQ(Range(e), std::make_pair(2176, 4224));
}

TEST_F(TimelineEditingTest, PaintsBoxRowsHatchingMarkerAndIcon) {
    struct Case {
        int plugin;
        int32_t enabled;
        int32_t flags;
        Strings calls;
    };
    // 17 x 64 pixels at zoom 128.
    Strings rows;
    // Rows on every second line across the 17-pixel width; hatching on every second column.
    for (int y = 0; y < 64; y += 2)
        rows.push_back("line 0 " + std::to_string(y) + " 17 " + std::to_string(y));
    Strings hatching = {"pen FFFF00", "brush FFFF00"};
    for (int x = 0; x < 17; x += 2)
        hatching.push_back("line " + std::to_string(x) + " 0 " + std::to_string(x) + " 64");
    const Strings marker = {"pen FF0000", "brush FF0000", "rect 0 38 17 8"};
    const Strings icon = {"icon 4 4 32x32"};
    auto join = [](std::initializer_list<Strings> parts) {
        Strings all;
        for (const Strings& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Grey box without a plug-in, cyan for the fader, white for the effect; disabled adds rows,
    // flags 4 adds hatching, and flags 6 adds the marker as well; an icon follows only with a
    // plug-in.
    const std::vector<Case> cases = {
        {-1, 1, 0, {"pen 000000", "brush 808080", "rect 0 0 17 64"}},
        {kFaderPlugin, 1, 1, join({{"pen 000000", "brush 00FFFF", "rect 0 0 17 64"}, icon})},
        {kEffectPlugin, 0, 0, join({{"pen 000000", "brush FFFFFF", "rect 0 0 17 64"}, rows, icon})},
        {kEffectPlugin, 1, 4,
         join({{"pen 000000", "brush FFFFFF", "rect 0 0 17 64"}, hatching, icon})},
        {-1, 0, 6,
         join({{"pen 000000", "brush 808080", "rect 0 0 17 64"}, rows, hatching, marker})},
    };
    // Zoom 32 to 128, so each effect is 17 pixels wide.
    sequence_.Zoom(4, 0);
    for (const Case& c : cases) {
        TEffect* e = Add(1, 2176, 4224, c.plugin);
        e->enabled = c.enabled;
        e->displayFlags = c.flags;
        EXPECT_EQ(Visual(e)->Paint(), c.calls) << c.plugin << " " << c.enabled << " " << c.flags;
        // Each effect is removed so the next case paints alone at the same place.
        e->Remove();
    }
}

TEST_F(TimelineEditingTest, ShiftTrackAfterMovesTheRestOfOneTrack) {
    TEffect* a = Add(1, 0, 999);
    TEffect* b = Add(1, 2000, 2999);
    TEffect* c = Add(1, 4000, 4999);
    TEffect* other = Add(2, 2000, 2999);
    // Pixel 10 on track 1, shifted 10 pixels, 320 units: b and c, which start after 320, move; a,
    // which holds 320, and track 2 stay.
    EXPECT_TRUE(sequence_.ShiftTrackAfter(10, 10, 10));  // 320 units
    EXPECT_EQ(Range(a), std::make_pair(0, 999));
    EXPECT_EQ(Range(b), std::make_pair(2320, 3319));
    EXPECT_EQ(Range(c), std::make_pair(4320, 5319));
    EXPECT_EQ(Range(other), std::make_pair(2000, 2999));
    // The visual follows: 2320 / 32 = 72.
    EXPECT_EQ(Visual(b)->left, 2320 / 32);
    // Back again, but no further than the effect before.
    EXPECT_TRUE(sequence_.ShiftTrackAfter(10, 10, -100));
    EXPECT_EQ(Range(b), std::make_pair(1000, 1999));
    EXPECT_EQ(Range(c), std::make_pair(3000, 3999));

    EXPECT_FALSE(sequence_.ShiftTrackAfter(10, 300, 10));      // no track
    EXPECT_FALSE(sequence_.ShiftTrackAfter(10, 140, 10));      // empty track
    EXPECT_FALSE(sequence_.ShiftTrackAfter(200, 10, 10));      // in the last effect
    EXPECT_FALSE(sequence_.ShiftTrackAfter(10, 64 + 10, 10));  // before the first effect
}

TEST_F(TimelineEditingTest, InsertTimeStretchesOrMovesOnEveryTrack) {
    // The point: pixel 20, position 640.
    TEffect* covering = Add(1, 0, 999);
    TEffect* later = Add(1, 2000, 2999);
    TEffect* passed = Add(2, 100, 200);
    TEffect* behind = Add(2, 1500, 1999);
    TEffect* alone = Add(3, 5000, 6000);  // nothing before the point on its track
    // Pixel 20 at zoom 32 is position 640; 10 pixels are 320 units.
    EXPECT_TRUE(sequence_.InsertTime(20, 10));
    // covering holds 640, so its end grows by 320; effects after the point on every track move by
    // 320, and passed, ending before it, stays.
    EXPECT_EQ(Range(covering), std::make_pair(0, 1319));
    EXPECT_EQ(Range(later), std::make_pair(2320, 3319));
    EXPECT_EQ(Range(passed), std::make_pair(100, 200));
    EXPECT_EQ(Range(behind), std::make_pair(1820, 2319));
    EXPECT_EQ(Range(alone), std::make_pair(5320, 6320));
    // Width 1319 / 32 + 1 = 42 pixels.
    EXPECT_EQ(Bounds(covering), (std::vector<int>{0, 0, 1319 / 32 + 1, 64}));

    // Taking time away stops where the covering effect would vanish.
    EXPECT_TRUE(sequence_.InsertTime(20, -1000));
    // covering's end may fall only to its start 0, 1319 units, so every later effect moves back
    // 1319, 2320 to 1001.
    EXPECT_EQ(Range(covering), std::make_pair(0, 0));
    EXPECT_EQ(Range(later), std::make_pair(1001, 2000));
    EXPECT_EQ(Range(behind), std::make_pair(501, 1000));
    EXPECT_EQ(Range(alone), std::make_pair(4001, 5001));

    TSequence empty;
    for (int i = 0; i < 4; ++i) empty.AppendTrack();
    // With no effects, or with an amount of zero, nothing is done and false is returned.
    EXPECT_FALSE(empty.InsertTime(20, 10));
    EXPECT_FALSE(sequence_.InsertTime(20, 0));
}

// In units, checked: inserting moves later effects exactly; taking time away
// only takes time no effect covers on any track; what cannot be done changes
// nothing and says why.
TEST_F(TimelineEditingTest, TimeInUnitsTakesOnlyFreeTimeAndRefusesTheImpossible) {
    TEffect* a = Add(1, 0, 999);
    TEffect* b = Add(1, 2000, 2999);
    TEffect* c = Add(2, 1500, 1599);
    std::string why;
    // 240 units at 1200: b and c move; a, ending at 999, stays.
    EXPECT_TRUE(sequence_.InsertTimeAt(1200, 240, &why));
    EXPECT_EQ(Range(b), std::make_pair(2240, 3239));
    EXPECT_EQ(Range(c), std::make_pair(1740, 1839));
    EXPECT_EQ(Range(a), std::make_pair(0, 999));
    // Free at 1200: 540 units on track 2, 1040 on track 1.
    EXPECT_FALSE(sequence_.InsertTimeAt(1200, -541, &why));
    EXPECT_EQ(why,
              "Only 540 units are free at position 1200 on track 2; 541 cannot be taken away.");
    EXPECT_EQ(Range(c), std::make_pair(1740, 1839));
    // Exactly 540 works: c moves to 1200 and b to 1700.
    EXPECT_TRUE(sequence_.InsertTimeAt(1200, -540, &why));
    EXPECT_EQ(Range(c), std::make_pair(1200, 1299));
    EXPECT_EQ(Range(b), std::make_pair(1700, 2699));
    EXPECT_FALSE(sequence_.InsertTimeAt(500, -1, &why));  // a covers it
    // 2^31 is beyond a 32-bit position.
    EXPECT_FALSE(sequence_.InsertTimeAt(500, int64_t{1} << 31, &why));
    // b's end 2699 plus 2147481647 passes 2147483647, so track 1 is named.
    EXPECT_FALSE(sequence_.InsertTimeAt(500, 2147483647 - 2000, &why));
    EXPECT_EQ(why, "Track 1 would run past the last position there is (2147483647).");
    EXPECT_EQ(Range(b), std::make_pair(1700, 2699));

    // The rest of a track moves back only into the time free before it.
    EXPECT_FALSE(sequence_.ShiftTrackFrom(a->track, 500, -701, &why));
    EXPECT_EQ(why,
              "Only 700 units are free before the effects to shift; they cannot move back by 701.");
    EXPECT_TRUE(sequence_.ShiftTrackFrom(a->track, 500, -700, &why));
    EXPECT_EQ(Range(b), std::make_pair(1000, 1999));
    // No effect starts after 1500 now that b starts at 1000.
    EXPECT_FALSE(sequence_.ShiftTrackFrom(a->track, 1500, 10, &why));
    EXPECT_EQ(why, "There is no effect after that position on the track.");
}

TEST_F(TimelineEditingTest, CheckReportsBrokenNextLinks) {
    Strings lines;
    sequence_.Check(lines);
    EXPECT_EQ(lines,
              (Strings{"Checking sequence. ", "Track ok.", "Track ok.", "Track ok.", "Track ok."}));

    Add(1, 0, 9);
    TEffect* b = Add(1, 10, 19);
    Add(1, 20, 29);
    TEffect* c = b->next;
    // Clearing c's prev link is reported as a broken next link before the track lines.
    c->prev = nullptr;
    lines.clear();
    sequence_.Check(lines);
    // The link is restored at once, before the checks, so the sequence is left as it was.
    c->prev = b;
    EXPECT_EQ(lines, (Strings{"Checking sequence. ", "Broken next link (1)", "Track ok.",
                              "Track ok.", "Track ok.", "Track ok."}));

    // A chain that loops back is reported, not walked for ever.
    c->next = Track(1)->firstEffect;
    lines.clear();
    sequence_.Check(lines);
    // Restored before the check for the same reason.
    c->next = nullptr;
    EXPECT_EQ(lines[2], "Effect chain longer than its count (3)");
}

TEST_F(TimelineEditingTest, ReinitialiseEffectsRunsDoneThenInit) {
    TEffect* a = Add(1, 0, 99);
    TEffect* b = Add(1, 100, 199, kFaderPlugin);
    TEffect* bare = Add(2, 0, 99, -1);
    // The first call runs init once and done never; initialised becomes 1, needsInit 0 and changed
    // is cleared.
    sequence_.ReinitialiseEffects();
    for (TEffect* e : {a, b}) {
        EXPECT_EQ(Word(e, kInitCountOffset), 1);
        EXPECT_EQ(Word(e, kDoneCountOffset), 0);
        EXPECT_EQ(e->initialised, 1);
        EXPECT_EQ(e->needsInit, 0);
        EXPECT_EQ(e->settings->changed, 0);
    }
    // An effect with no plug-in is never initialised.
    EXPECT_EQ(bare->initialised, 0);
    sequence_.ReinitialiseEffects();
    EXPECT_EQ(Word(a, kInitCountOffset), 2);
    // The second call runs done and then init, so the counts are 2 and 1.
    EXPECT_EQ(Word(a, kDoneCountOffset), 1);
}

TEST_F(TimelineEditingTest, RemovingAnEffectTakesItsVisualAndSelection) {
    TEffect* e = Add(1, 0, 999);
    Add(1, 2000, 2999);
    sequence_.selectedEffect = e;
    ASSERT_EQ(box_.paintBoxes.size(), 2u);
    e->Remove();
    // Removing the selected effect clears the selection and takes its paint box out of the box.
    EXPECT_EQ(sequence_.selectedEffect, nullptr);
    EXPECT_EQ(box_.paintBoxes.size(), 1u);
}

}  // namespace
