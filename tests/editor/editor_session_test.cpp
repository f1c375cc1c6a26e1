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

namespace fs = std::filesystem;

namespace {

// Mouse and keys as FLTK hands them to a window.
class Events {
public:
    explicit Events(Fl_Window* window) : window_(window) {}

    void Mouse(int event, int x, int y, int button = FL_LEFT_MOUSE, int state = 0) {
        Fl::e_x = x;
        Fl::e_y = y;
        Fl::e_x_root = window_->x_root() + x;
        Fl::e_y_root = window_->y_root() + y;
        Fl::e_keysym = FL_Button + button;
        const int held = button == FL_LEFT_MOUSE     ? FL_BUTTON1
                         : button == FL_MIDDLE_MOUSE ? FL_BUTTON2
                                                     : FL_BUTTON3;
        Fl::e_state = state | (event == FL_RELEASE || event == FL_MOVE ? 0 : held);
        Fl::e_is_click = 0;
        Fl::e_clicks = 0;
        Fl::handle(event, window_);
    }
    void Click(int x, int y, int button = FL_LEFT_MOUSE) {
        Mouse(FL_MOVE, x, y);
        Mouse(FL_PUSH, x, y, button);
        Mouse(FL_RELEASE, x, y, button);
    }
    void Drag(int x0, int y0, int x1, int y1) {
        Mouse(FL_MOVE, x0, y0);
        Mouse(FL_PUSH, x0, y0);
        for (int step = 1; step <= 4; ++step)
            Mouse(FL_DRAG, x0 + (x1 - x0) * step / 4, y0 + (y1 - y0) * step / 4);
        Mouse(FL_RELEASE, x1, y1);
    }
    void Shortcut(int key, int state) {
        Fl::e_keysym = key;
        Fl::e_state = state;
        static char none[] = "";
        Fl::e_text = none;
        Fl::e_length = 0;
        Fl::handle(FL_KEYBOARD, window_);
    }
    // Typed into the focused widget, then Enter.
    void Type(const std::string& text) {
        static char letter[2] = {0, 0};
        for (char c : text) {
            letter[0] = c;
            Fl::e_keysym = static_cast<unsigned char>(c);
            Fl::e_state = 0;
            Fl::e_text = letter;
            Fl::e_length = 1;
            Fl::handle(FL_KEYBOARD, window_);
        }
        static char enter[] = "\r";
        Fl::e_keysym = FL_Enter;
        Fl::e_text = enter;
        Fl::e_length = 1;
        Fl::handle(FL_KEYBOARD, window_);
    }

private:
    Fl_Window* window_;
};

void Settle() {
    for (int i = 0; i < 10; ++i) Fl::wait(0.01);
}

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

class EditorSessionTest : public testing::Test {
protected:
    void SetUp() override {
        if (!FltkLauncherUi::DisplayAvailable())
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        // The production names its files as seen from the player's folder.
        previous_ = fs::current_path();
        fs::current_path(PLAYER_DIR);
        // A folder of its own: ctest runs the tests side by side.
        dir_ = fs::path(testing::TempDir()) /
               ("editor_session_" + std::to_string(getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy_file(FIXTURE_FILE, dir_ / "rot.cwk");
        boxes_.answer = IDYES;
    }
    void TearDown() override {
        if (!previous_.empty()) fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    EditorOptions Options() {
        EditorOptions options;
        options.pluginPrefix = PLUGIN_DIR;
        options.dialogs = &boxes_;
        return options;
    }
    // Shows the window with the copy of the production in it.
    bool ShowAndOpen(EditorWindow& editor) {
        editor.Show();
        Settle();
        const bool opened = editor.Open((dir_ / "rot.cwk").string());
        Settle();
        return opened;
    }

    fs::path previous_;
    fs::path dir_;
    RecordingMessageBoxes boxes_;
};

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
    Fl::focus(colour);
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
    entries[2].action();  // no room behind it: the outline follows at once
    EXPECT_EQ(third->effectCount, count);
    EXPECT_EQ(boxes_.entries.back().text,
              "There is not enough space behind this effect for a copy of it.");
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
    // Paused a while in: the playhead stays where play was.
    editor.SetPlayhead(end - units(2000));
    editor.PlayPause();
    ASSERT_TRUE(editor.Playing());
    for (int i = 0; i < 30; ++i) Fl::wait(0.01);
    editor.PlayPause();
    EXPECT_FALSE(editor.Playing());
    const int32_t paused = editor.Playhead();
    EXPECT_GT(paused, end - units(2000));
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
