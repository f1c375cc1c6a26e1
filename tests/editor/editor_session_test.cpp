// A session with the editor's window, driven by FLTK events as the window
// system would deliver them: open the production, choose a plug-in in the
// palette, click a track, drag the new effect's edge, type a setting, undo,
// redo, save, and load what was saved.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Scroll.H>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "editor/editor_window.h"
#include "editor/log_pane.h"
#include "editor/palette_view.h"
#include "editor/preview_view.h"
#include "editor/properties_panel.h"
#include "editor/ruler_view.h"
#include "platform/ui/fltk_launcher_ui.h"
#include "player/images/image_loader.h"
#include "player/sequence/block_file.h"
#include "player/sequence/sequence.h"
#include "player/sequence/text/settings_schema.h"
#include "tests/editor/editor_events.h"

namespace fs = std::filesystem;

namespace {

int PluginNumber(TPluginManager& manager, const char* name) {
    for (int i = 0; i < manager.count; ++i)
        if (std::strcmp(manager.At(i)->info.name, name) == 0) return i;
    return -1;
}

uint32_t ColourWord(TEffect* e, const SettingsSchema& schema) {
    const SchemaField* field = schema.Find("color");
    uint32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(e->settings) + field->offset, sizeof v);
    return v;
}

using EditorSessionTest = EditorWindowTest;

TEST_F(EditorSessionTest, InsertDragSetUndoRedoSaveAndLoadBack) {
    EditorWindow editor(Options());
    const std::string path = (dir_ / "rot.cwk").string();
    ASSERT_TRUE(ShowAndOpen(editor));
    Fl_Double_Window* window = editor.Window();
    Events events(window);
    TSequence* s = editor.Sequence();
    EXPECT_EQ(s->EndPosition(), 3839);
    EXPECT_EQ(s->zoom, 4);  // the whole production in view
    EXPECT_EQ(std::string(window->label()), "CWEditor - " + path);

    // Choose Static Background in the palette.
    const int plugin = PluginNumber(editor.Plugins(), "Static Background");
    ASSERT_GE(plugin, 0);
    events.Click(editor.Palette().x() + 40, editor.Palette().RowCentreY(plugin));
    EXPECT_EQ(editor.Palette().Chosen(), plugin);

    // Click the fourth track where it is empty: pixel 200 is position 800.
    Fl_Widget* box = editor.Box().Widget();
    TTrack* fourth = s->TrackAtStoredIndex(2);
    events.Click(box->x() + 200, box->y() + fourth->top + 30);
    TEffect* added = fourth->firstEffect;
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->plugin->info.name, "Static Background");
    EXPECT_EQ(added->start, (200 - 32) * 4);
    EXPECT_EQ(added->end, (200 + 32) * 4);
    EXPECT_EQ(s->selectedEffect, added);
    EXPECT_EQ(editor.Palette().Chosen(), -1);
    EXPECT_EQ(editor.Properties().Effect(), added);
    EXPECT_EQ(std::string(window->label()), "CWEditor - " + path + " *");

    // Drag its right edge 40 pixels on.
    const int edge = box->x() + added->paintBox->Left() + added->paintBox->Width() - 4;
    const int y = box->y() + fourth->top + 20;
    const int32_t endBefore = added->end;
    events.Drag(edge, y, edge + 40, y);
    EXPECT_EQ(added->dragMode, 0);
    EXPECT_EQ(added->end, endBefore + 40 * 4);
    EXPECT_EQ(added->start, (200 - 32) * 4);

    // Type a colour into its properties.
    const SettingsSchema schema = SettingsSchema::For(added->plugin);
    auto* colour = static_cast<Fl_Input*>(editor.Properties().Editor("color"));
    ASSERT_NE(colour, nullptr);
    const uint32_t colourBefore = ColourWord(added, schema);
    events.Click(colour->x() + 5, colour->y() + 5);
    colour->position(0, colour->size());
    events.Type("#00FF80");
    EXPECT_EQ(ColourWord(added, schema), 0x80FF00u);  // stored 0x00BBGGRR
    EXPECT_EQ(added->settings->changed, 1);           // initialised again before it is drawn
    Fl::focus(nullptr);

    // The preview shows the new colour at the playhead.
    editor.SetPlayhead(added->start + 10);
    editor.RenderPreview();
    EXPECT_EQ(added->settings->changed, 0);
    ASSERT_FALSE(editor.Preview().Pixels().empty());
    EXPECT_EQ(editor.Preview().Pixels()[0], 0x00FF80u);

    // Undo the colour, then redo it; the effect is a new object each time.
    events.Shortcut('z', FL_CTRL);
    fourth = s->TrackAtStoredIndex(2);  // the tracks are made anew
    TEffect* undone = fourth->firstEffect;
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(ColourWord(undone, schema), colourBefore);
    EXPECT_EQ(undone->end, endBefore + 160);
    EXPECT_EQ(editor.Properties().Effect(), undone);
    events.Shortcut('y', FL_CTRL);
    TEffect* redone = s->TrackAtStoredIndex(2)->firstEffect;
    EXPECT_EQ(ColourWord(redone, schema), 0x80FF00u);

    // Save over the opened file: no question for the document's own file.
    const size_t asked = boxes_.entries.size();
    events.Shortcut('s', FL_CTRL);
    EXPECT_EQ(boxes_.entries.size(), asked);
    EXPECT_EQ(std::string(window->label()), "CWEditor - " + path);
    EXPECT_EQ(editor.Log().Line(0), "Saved " + path);

    // What was saved loads back with every change.
    TPluginManager manager;
    manager.loadImage = LoadImage;
    manager.imageFilter = ImageFilter;
    manager.Scan(PLUGIN_DIR, nullptr);
    TSequence loaded;
    for (int i = 0; i < 4; ++i) loaded.AppendTrack();
    ASSERT_EQ(loaded.Load(path.c_str(), &manager), 1);
    TEffect* back = loaded.TrackAtStoredIndex(2)->firstEffect;
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->plugin->info.name, "Static Background");
    EXPECT_EQ(back->start, (200 - 32) * 4);
    EXPECT_EQ(back->end, endBefore + 160);
    EXPECT_EQ(ColourWord(back, schema), 0x80FF00u);
    // The pictures the production embeds are embedded again.
    EXPECT_NE(loaded.blockFile, nullptr);
    FoundData found;
    EXPECT_TRUE(loaded.blockFile->FindData("../data/title.bmp", &found));
    loaded.ShutDownEffects();
}

TEST_F(EditorSessionTest, RightClickMenuAndScrubbing) {
    EditorWindow editor(Options());
    ASSERT_TRUE(ShowAndOpen(editor));
    Events events(editor.Window());
    TSequence* s = editor.Sequence();

    // The ruler moves the playhead and the preview follows.
    RulerView& ruler = editor.Ruler();
    const int64_t framesBefore = editor.FramesRendered();
    events.Drag(ruler.x() + 100, ruler.y() + 10, ruler.x() + 700, ruler.y() + 10);
    EXPECT_EQ(editor.Playhead(), s->PositionOfPixel(700));
    Settle();
    EXPECT_GT(editor.FramesRendered(), framesBefore);

    // The timeline's wheel zooms around the mouse; the ruler follows.
    Fl_Widget* box = editor.Box().Widget();
    const int32_t under = s->PositionOfPixel(300);
    Fl::e_dx = 0;
    Fl::e_dy = -1;
    events.Mouse(FL_MOUSEWHEEL, box->x() + 300, box->y() + 10, 0);
    EXPECT_EQ(s->zoom, 2);
    EXPECT_NEAR(s->PositionOfPixel(300), under, 2);

    // The right button's menu for the effect last clicked: switch it off and
    // on, duplicate it, delete the copy.
    TTrack* third = s->TrackAtStoredIndex(1);
    TEffect* dots = third->firstEffect->next;
    ASSERT_STREQ(dots->plugin->info.name, "Dots");
    s->selectedEffect = dots;
    auto entries = editor.Form().entries(dots->paintBox);
    std::vector<std::string> labels;
    for (const auto& entry : entries) labels.push_back(entry.label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Delete", "Switch off", "Duplicate", "About Dots..."}));
    entries[1].action();
    EXPECT_EQ(dots->enabled, 0);
    EXPECT_EQ(editor.Form().entries(dots->paintBox)[1].label, "Switch on");
    const int32_t count = third->effectCount;
    // No room right behind it: the copy goes to the next free place.
    const int32_t dotsLength = dots->end - dots->start;
    entries[2].action();
    EXPECT_EQ(third->effectCount, count + 1);
    ASSERT_NE(s->selectedEffect, dots);
    EXPECT_GT(s->selectedEffect->start, dots->next->end);
    EXPECT_EQ(s->selectedEffect->end - s->selectedEffect->start, dotsLength);
    EXPECT_TRUE(editor.Undo());
    third = s->TrackAtStoredIndex(1);
    EXPECT_EQ(third->effectCount, count);
    TEffect* last = third->firstEffect;
    while (last->next) last = last->next;
    s->selectedEffect = last;
    editor.Form().entries(last->paintBox)[2].action();
    ASSERT_EQ(third->effectCount, count + 1);
    EXPECT_EQ(s->selectedEffect, last->next);
    EXPECT_EQ(last->next->start, last->end + 1);
    editor.Form().entries(last->paintBox)[0].action();  // deletes the copy, now selected
    EXPECT_EQ(third->effectCount, count);
    EXPECT_TRUE(editor.Undo());
    EXPECT_EQ(s->TrackAtStoredIndex(1)->effectCount, count + 1);

    // Check writes its report into the log.
    editor.Check();
    EXPECT_EQ(editor.Log().Line(0), "Track ok.");
    EXPECT_EQ(editor.Log().Line(4), "Checking sequence. ");
}

}  // namespace

namespace {

TEST_F(EditorSessionTest, PlayRunsThePlayersLoopToTheEndAndPauseHoldsThePlayhead) {
    EditorWindow editor(Options());
    ASSERT_TRUE(ShowAndOpen(editor));
    TSequence* s = editor.Sequence();
    const int32_t end = s->EndPosition();
    const auto units = [s](double milliseconds) {
        return static_cast<int32_t>(s->rate * milliseconds);
    };
    // Paused a while in: the playhead stays where play was. A slow build
    // (sanitizers) takes long steps: wall time bounds the wait, and the
    // start leaves ten seconds of room.
    editor.SetPlayhead(end - units(10000));
    editor.PlayPause();
    ASSERT_TRUE(editor.Playing());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) Fl::wait(0.01);
    ASSERT_TRUE(editor.Playing());
    editor.PlayPause();
    EXPECT_FALSE(editor.Playing());
    const int32_t paused = editor.Playhead();
    EXPECT_GT(paused, end - units(10000));
    EXPECT_LT(paused, end);
    Settle();
    EXPECT_EQ(editor.Playhead(), paused);
    // Played to the end: the playhead rests there and play is over.
    editor.SetPlayhead(end - units(300));
    const int64_t before = editor.FramesRendered();
    editor.PlayPause();
    for (int i = 0; i < 500 && editor.Playing(); ++i) Fl::wait(0.01);
    EXPECT_FALSE(editor.Playing());
    EXPECT_EQ(editor.Playhead(), end);
    EXPECT_GT(editor.FramesRendered() - before, 3);
}

}  // namespace
