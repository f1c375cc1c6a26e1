// A 16-bar piece made from nothing in the editor's window on the beat grid:
// effects inserted from the palette, moved by the body to another track,
// copied and pasted, nudged, their edges snapped, a loop played and a marker
// set; saved as text, every start and end lies on the grid and cwtool frame
// renders the saved file as the editor showed it.
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "editor/editor_window.h"
#include "editor/log_pane.h"
#include "editor/palette_view.h"
#include "editor/preview_view.h"
#include "platform/png/png_writer.h"
#include "player/sequence/sequence.h"
#include "player/sequence/text/sequence_text.h"
#include "tests/editor/editor_events.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EditorPieceSessionTest : public EditorWindowTest {
protected:
    int Plugin(EditorWindow& editor, const char* name) {
        for (int i = 0; i < editor.Plugins().count; ++i)
            if (std::strcmp(editor.Plugins().At(i)->info.name, name) == 0) return i;
        return -1;
    }
};

TEST_F(EditorPieceSessionTest, SixteenBarsOnTheBeatGridSavedAndRendered) {
    EditorWindow editor(Options());
    editor.Show();
    Settle();
    editor.NewDocument();
    Events events(editor.Window());
    TSequence* s = editor.Sequence();
    // 125 BPM at the new document's 0.0625 units a millisecond: a beat is 30
    // units, a bar 120, sixteen bars 1920.
    ASSERT_TRUE(editor.SetTempoTyped("125 4 0"));
    while (s->zoom < 2) editor.ZoomOut();
    ASSERT_EQ(s->zoom, 2);
    const TimelineGrid grid = editor.Grid();
    ASSERT_EQ(grid.StepUnits(), 30);
    Fl_Widget* box = editor.Box().Widget();
    auto x = [&](int32_t position) { return box->x() + s->PixelOfPosition(position); };
    auto y = [&](int track) { return box->y() + s->TrackAtStoredIndex(track - 2)->top + 32; };
    auto choose = [&](const char* name) {
        const int plugin = Plugin(editor, name);
        ASSERT_GE(plugin, 0) << name;
        events.Click(editor.Palette().x() + 40, editor.Palette().RowCentreY(plugin));
    };

    // A background on track 1, inserted on the beat, its edges dragged out
    // to the first and the last beat of the sixteen bars.
    choose("Static Background");
    events.Click(x(60), y(1));
    TEffect* background = s->firstTrack->firstEffect;
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->start, 60);
    EXPECT_EQ(background->end, 119);
    events.Drag(x(60) + 2, y(1), x(0) + 1, y(1));
    EXPECT_EQ(background->start, 0);
    events.Drag(x(120) - 3, y(1), x(1920) + 3, y(1));
    EXPECT_EQ(background->end, 1919);

    // Dots on track 3, dragged by its body a bar later onto track 2.
    choose("Dots");
    events.Click(x(270), y(3));
    TEffect* dots = s->TrackAtStoredIndex(1)->firstEffect;
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->start, 270);
    events.Drag(x(300), y(3), x(300) + 60, y(2));
    TTrack* second = s->TrackAtStoredIndex(0);
    ASSERT_EQ(second->effectCount, 1);
    dots = second->firstEffect;
    EXPECT_EQ(dots->start, 390);
    EXPECT_EQ(dots->end, 449);
    EXPECT_EQ(s->TrackAtStoredIndex(1)->effectCount, 0);
    // Over the background's track it does not fit: refused, nothing moves.
    events.Drag(x(420), y(2), x(420), y(1));
    EXPECT_EQ(second->firstEffect, dots);
    EXPECT_EQ(s->firstTrack->effectCount, 1);

    // Copied, pasted at bar 9, nudged a beat on, its end snapped.
    events.Click(x(420), y(2));
    events.Shortcut('c', FL_CTRL);
    editor.SetPlayhead(955);  // pasted on the nearest beat
    events.Mouse(FL_MOVE, x(1500), y(2));
    events.Shortcut('v', FL_CTRL);
    ASSERT_EQ(second->effectCount, 2);
    TEffect* pasted = second->firstEffect->next;
    EXPECT_EQ(pasted->start, 960);
    EXPECT_EQ(editor.SelectedEffects(), std::vector<TEffect*>{pasted});
    events.Shortcut(FL_Right, 0);
    EXPECT_EQ(pasted->start, 990);
    EXPECT_EQ(pasted->end, 1049);
    events.Drag(x(1050) - 3, y(2), x(1050) + 26, y(2));  // 58 units on: 1108
    EXPECT_EQ(pasted->end, 1109);

    // A marker at bar 5, found again from the start.
    editor.SetPlayhead(480);
    events.Shortcut('m', 0);
    ASSERT_EQ(s->markers.size(), 1u);
    ASSERT_TRUE(editor.NameMarkerTyped("lights"));
    EXPECT_EQ(s->markers[0].name, "lights");
    editor.SetPlayhead(0);
    events.Shortcut('.', 0);
    EXPECT_EQ(editor.Playhead(), 480);

    // Loop the pasted effect's bar: play from near its end comes back to its
    // start and stays in it.
    events.Click(x(1000), y(2));
    events.Shortcut('l', FL_CTRL);
    ASSERT_TRUE(editor.Looping());
    EXPECT_EQ(editor.LoopStart(), 990);
    EXPECT_EQ(editor.LoopEnd(), 1109);
    editor.SetPlayhead(1100);
    editor.PlayPause();
    ASSERT_TRUE(editor.Playing());
    bool wrapped = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!wrapped && std::chrono::steady_clock::now() < until) {
        Fl::wait(0.01);
        wrapped = editor.Playhead() < 1100;
        EXPECT_LE(editor.Playhead(), 1109 + 8);
    }
    editor.PlayPause();
    EXPECT_TRUE(wrapped);
    EXPECT_GE(editor.Playhead(), 990);

    // Saved as text: the tempo, the marker, every edge on the grid.
    const fs::path piece = dir_ / "piece.toml";
    ASSERT_EQ(editor.SaveFileAs(piece.string()), 1);
    const std::string text = ReadFile(piece);
    EXPECT_NE(text.find("[tempo]"), std::string::npos);
    EXPECT_NE(text.find("bpm = 125\n"), std::string::npos);
    EXPECT_NE(text.find("name = 'lights'\nposition = 480"), std::string::npos);
    TSequence saved;
    for (int i = 0; i < 4; ++i) saved.AppendTrack();
    SequenceTextFiles files;
    std::string error;
    ASSERT_TRUE(ReadSequenceText(text, "piece.toml", &editor.Plugins(), &saved, &files, &error))
        << error;
    int effects = 0;
    for (TTrack* t = saved.firstTrack; t; t = t->next)
        for (TEffect* e = t->firstEffect; e; e = e->next, ++effects) {
            EXPECT_TRUE(grid.OnGrid(e->start)) << e->start;
            EXPECT_TRUE(grid.OnGrid(e->end + 1)) << e->end;
        }
    EXPECT_EQ(effects, 3);
    EXPECT_EQ(saved.EndPosition(), 1919);

    // cwtool frame renders the saved text as the editor's preview showed it.
    for (int32_t position : {30, 420, 1000, 1500}) {
        editor.SetPlayhead(position);
        editor.RenderPreview();
        const PreviewView& preview = editor.Preview();
        ASSERT_FALSE(preview.Pixels().empty());
        const fs::path shown = dir_ / "shown.png";
        std::string problem;
        ASSERT_TRUE(WritePngRgb(shown.string(), preview.Pixels().data(), 320, 240, &problem))
            << problem;
        const fs::path framed = dir_ / "framed.png";
        const std::string command = std::string(CWTOOL) + " frame " + piece.string() + " " +
                                    std::to_string(position) + " " + framed.string() +
                                    " --plugins " + PLUGIN_DIR + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(ReadFile(framed), ReadFile(shown)) << "at " << position;
    }

    // Muting the background's track leaves it out of the preview, not out of
    // the document; soloing it brings it back over the muted one.
    editor.SetPlayhead(30);
    editor.RenderPreview();
    const std::vector<uint32_t> heard = editor.Preview().Pixels();
    s->selectedEffect = background;
    editor.ToggleMute();
    editor.RenderPreview();
    EXPECT_NE(editor.Preview().Pixels(), heard);
    EXPECT_EQ(background->enabled, 1);
    editor.ToggleSolo();
    editor.RenderPreview();
    EXPECT_EQ(editor.Preview().Pixels(), heard);
    EXPECT_FALSE(editor.Document().Modified());
}

}  // namespace

namespace {

// The bundled production fills the view (not a power of two wider), and its
// tempo puts bars on the ruler and the grid in the status line.
TEST_F(EditorPieceSessionTest, TheProductionFillsTheViewOnItsGrid) {
    fs::copy_file(fs::path(SOURCE_DIR) / "data" / "production.toml", dir_ / "production.toml");
    EditorWindow editor(Options());
    ASSERT_TRUE(ShowAndOpen(editor, "production.toml"));
    TSequence* s = editor.Sequence();
    EXPECT_EQ(s->tempo.bpm, 125);
    const int width = editor.Box().Widget()->w();
    const int end = s->PixelOfPosition(s->EndPosition());
    EXPECT_LE(end, width);
    EXPECT_GT(end, width * 9 / 10);
    EXPECT_EQ(editor.Grid().StepUnits(), 60);
    editor.SetGridStep(GridDivision::Bar);
    EXPECT_EQ(editor.Grid().Snap(3295), 3360);
}

}  // namespace
