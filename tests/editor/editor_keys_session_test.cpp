// Keys in the editor's window: the timeline's keys where the pointer or the
// last click is, undo and redo on the document whatever has the focus, and no
// key acting while a menu is open.
#include <FL/Fl_Input.H>
#include <FL/Fl_Tooltip.H>
#include <FL/Fl_Valuator.H>
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_window.h"
#include "editor/properties_panel.h"
#include "player/sequence/sequence.h"
#include "tests/editor/editor_events.h"

namespace {

using EditorKeysSessionTest = EditorWindowTest;

// A point on the tracks, in window coordinates.
struct Point {
    int x, y;
};
Point OnTheTracks(EditorWindow& editor) {
    Fl_Widget* box = editor.Box().Widget();
    return {box->x() + 300, box->y() + 20};
}

TEST_F(EditorKeysSessionTest, HomeAndEndMoveThePlayheadWhereverTheFocusIs) {
    EditorWindow editor(Options());
    ASSERT_TRUE(ShowAndOpen(editor));
    Events events(editor.Window());
    TSequence* s = editor.Sequence();
    // The focus in the log's scroll bar, the pointer over the tracks.
    const Point p = OnTheTracks(editor);
    events.Mouse(FL_MOVE, p.x, p.y);
    Fl::focus(editor.Box().Widget()->parent());
    events.Shortcut(FL_End, 0);
    EXPECT_EQ(editor.Playhead(), s->EndPosition());
    events.Shortcut(FL_Home, 0);
    EXPECT_EQ(editor.Playhead(), s->StartPosition());
    EXPECT_EQ(static_cast<Fl_Scroll*>(editor.Box().Widget()->parent())->yposition(), 0);
}

TEST_F(EditorKeysSessionTest, KeysAfterTouchingAPropertyGoWhereThePointerOrTheLastClickIs) {
    EditorWindow editor(Options());
    ASSERT_TRUE(ShowAndOpen(editor));
    Events events(editor.Window());
    TSequence* s = editor.Sequence();
    TEffect* e = s->firstTrack->firstEffect;
    s->selectedEffect = e;
    editor.Box().onPaintBoxMouse(nullptr, BoxMouse::Down, kMouseLeft);
    // Touch the opacity slider: it has the focus, the pointer stays on it.
    auto* opacity = static_cast<Fl_Valuator*>(editor.Properties().Editor("opacity"));
    ASSERT_NE(opacity, nullptr);
    events.Click(opacity->x() + opacity->w() - 3, opacity->y() + opacity->h() / 2);
    Fl::focus(opacity);
    const int32_t opacityBefore = e->opacity;
    const size_t steps = editor.Document().UndoSteps();
    // Back over the tracks: Shift and the arrows scroll the timeline (the
    // arrows alone nudge the selection).
    const Point p = OnTheTracks(editor);
    events.Mouse(FL_MOVE, p.x, p.y);
    const int32_t scroll = s->scroll;
    for (int i = 0; i < 3; ++i) events.Shortcut(FL_Right, FL_SHIFT);
    EXPECT_GT(s->scroll, scroll);
    EXPECT_EQ(e->opacity, opacityBefore);
    EXPECT_EQ(editor.Document().UndoSteps(), steps);

    // A drag on the timeline, then Ctrl+Z with the focus in a text field:
    // the drag is undone.
    e = s->firstTrack->firstEffect;
    editor.ScrollTo(0);
    Fl_Widget* box = editor.Box().Widget();
    const int edge = box->x() + e->paintBox->Left() + e->paintBox->Width() - 4;
    const int32_t endBefore = e->end;
    events.Drag(edge, box->y() + 20, edge - 40, box->y() + 20);
    ASSERT_NE(s->firstTrack->firstEffect->end, endBefore);
    auto* start = static_cast<Fl_Input*>(editor.Properties().Editor("start"));
    ASSERT_NE(start, nullptr);
    Fl::focus(start);
    events.Mouse(FL_MOVE, start->x() + 5, start->y() + 5);
    events.Shortcut('z', FL_CTRL);
    EXPECT_EQ(s->firstTrack->firstEffect->end, endBefore);
    events.Shortcut('y', FL_CTRL);
    EXPECT_NE(s->firstTrack->firstEffect->end, endBefore);
}

// The hint shows over an effect and goes over the empty timeline.
TEST_F(EditorKeysSessionTest, TheHintIsOnlyOverEffects) {
    EditorWindow editor(Options());
    ASSERT_TRUE(ShowAndOpen(editor));
    Events events(editor.Window());
    TEffect* e = editor.Sequence()->firstTrack->firstEffect;
    Fl_Widget* box = editor.Box().Widget();
    events.Mouse(FL_MOVE, box->x() + e->paintBox->Left() + 20, box->y() + 20);
    EXPECT_EQ(Fl_Tooltip::current(), box);
    events.Mouse(FL_MOVE, box->x() + box->w() - 20, box->y() + 20);
    EXPECT_EQ(Fl_Tooltip::current(), nullptr);
}

// What the menu-and-BackSpace sequence does while the View menu is held open.
struct HeldMenu {
    Fl_Window* window;
    Point over;
    int step = 0;
};

void WhileTheMenuIsOpen(void* data) {
    auto* held = static_cast<HeldMenu*>(data);
    Events events(held->window);
    switch (held->step++) {
        case 0:  // dragged from the menu onto the timeline
            events.Mouse(FL_DRAG, held->over.x, held->over.y);
            break;
        case 1:
        case 2:
        case 3:
        case 4:
            events.Shortcut(FL_BackSpace, FL_BUTTON1);
            break;
        case 5:
            events.Shortcut(FL_Tab, FL_BUTTON1 | FL_SHIFT);
            break;
        case 6:
            events.Mouse(FL_RELEASE, held->over.x, held->over.y);
            return;
    }
    Fl::repeat_timeout(0.02, WhileTheMenuIsOpen, data);
}

TEST_F(EditorKeysSessionTest, BackSpaceWhileAMenuIsHeldOpenChangesNothing) {
    EditorWindow editor(Options());
    ASSERT_TRUE(ShowAndOpen(editor));
    Events events(editor.Window());
    TSequence* s = editor.Sequence();
    s->selectedEffect = s->firstTrack->firstEffect;
    const int32_t effects = s->firstTrack->effectCount;
    HeldMenu held{editor.Window(), OnTheTracks(editor)};
    Fl::add_timeout(0.05, WhileTheMenuIsOpen, &held);
    // Press on "View" in the menu bar: the menu runs until the release.
    events.Mouse(FL_PUSH, 95, 12);
    Fl::remove_timeout(WhileTheMenuIsOpen, &held);
    EXPECT_EQ(held.step, 7);
    Settle();
    EXPECT_EQ(s->firstTrack->effectCount, effects);
    EXPECT_FALSE(editor.Document().CanUndo());
    EXPECT_FALSE(editor.MenuOrDialogOpen());
}

}  // namespace
