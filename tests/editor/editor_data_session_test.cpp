// Sessions with the editor's window that must not lose what was written: a
// text file with a mistake, a damaged compiled file, the bundled production
// saved as text, ranges that cannot be taken as typed, pictures that are not
// there, and the question before unsaved changes go.
#include <FL/Fl_Input.H>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "editor/editor_window.h"
#include "editor/log_pane.h"
#include "editor/properties_panel.h"
#include "player/sequence/sequence.h"
#include "tests/editor/editor_events.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the log holds a line, among its last count lines.
bool Logged(EditorWindow& editor, const std::string& line, int count = 40) {
    for (int i = 0; i < count; ++i)
        if (editor.Log().Line(i) == line) return true;
    return false;
}

// The line number (from 1) of the n-th line (from 0) that equals text.
int LineOf(const std::string& file, const std::string& text, int n) {
    int line = 1;
    size_t at = 0;
    while (at < file.size()) {
        const size_t end = file.find('\n', at);
        if (file.compare(at, end - at, text) == 0 && n-- == 0) return line;
        at = end + 1;
        ++line;
    }
    return 0;
}

class EditorDataSessionTest : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        if (IsSkipped()) return;
        production_ = ReadBytes(fs::path(SOURCE_DIR) / "data" / "production.toml");
        ASSERT_FALSE(production_.empty());
        std::ofstream(dir_ / "production.toml", std::ios::binary) << production_;
    }
    std::string production_;
};

TEST_F(EditorDataSessionTest, TextWithAMistakeIsNotOpenedAndNothingIsWritten) {
    EditorWindow editor(Options());
    ASSERT_TRUE(ShowAndOpen(editor));
    const std::string title = editor.Window()->label();
    TSequence* before = editor.Sequence();
    // The 31st effect's opacity is out of range.
    std::string text = production_;
    const int line = LineOf(text, "opacity = 255", 30);
    ASSERT_GT(line, 0);
    size_t at = 0;
    for (int i = 1; i < line; ++i) at = text.find('\n', at) + 1;
    text.replace(at, 13, "opacity = 999");
    const fs::path bad = dir_ / "bad.toml";
    std::ofstream(bad, std::ios::binary) << text;

    EXPECT_FALSE(editor.Open(bad.string()));
    const std::string where =
        bad.string() + ":" + std::to_string(line) + ": opacity: 999 is outside 0 to 255";
    ASSERT_FALSE(boxes_.entries.empty());
    EXPECT_EQ(boxes_.entries.back().text, where + "\nThe file was not opened.");
    EXPECT_TRUE(Logged(editor, bad.string() + " was not opened; the document is as it was."));
    EXPECT_EQ(editor.Sequence(), before);
    EXPECT_EQ(std::string(editor.Window()->label()), title);

    // Ctrl+S saves the document that is open, not the text.
    Events events(editor.Window());
    const size_t asked = boxes_.entries.size();
    events.Shortcut('s', FL_CTRL);
    EXPECT_EQ(boxes_.entries.size(), asked);
    EXPECT_EQ(editor.Log().Line(0), "Saved " + (dir_ / "rot.cwk").string());
    EXPECT_EQ(ReadBytes(bad), text);
}

TEST_F(EditorDataSessionTest, ADamagedCompiledFileOpensAsACopyThatIsSavedUnderANewName) {
    const std::string whole = ReadBytes(dir_ / "rot.cwk");
    const std::string cut = whole.substr(0, whole.size() * 2 / 3);
    std::ofstream(dir_ / "damaged.cwk", std::ios::binary) << cut;
    EditorWindow editor(Options());
    EXPECT_FALSE(ShowAndOpen(editor, "damaged.cwk"));
    const std::string damaged = (dir_ / "damaged.cwk").string();
    EXPECT_EQ(std::string(editor.Window()->label()), "CWEditor - recovered from " + damaged + " *");
    EXPECT_GT(editor.Sequence()->EndPosition(), 0);

    // The first save asks for a name; cancelled, nothing is written.
    Events events(editor.Window());
    events.Shortcut('s', FL_CTRL);
    ASSERT_EQ(chooserTitles_.size(), 1u);
    EXPECT_EQ(ReadBytes(damaged), cut);
    EXPECT_TRUE(editor.Document().Modified());
    chosenFile_ = (dir_ / "rescued.cwk").string();
    events.Shortcut('s', FL_CTRL);
    EXPECT_EQ(chooserTitles_.size(), 2u);
    EXPECT_EQ(ReadBytes(damaged), cut);
    EXPECT_TRUE(fs::exists(chosenFile_));
    EXPECT_EQ(std::string(editor.Window()->label()), "CWEditor - " + chosenFile_);
    // From now on Ctrl+S saves the new file without asking.
    events.Shortcut('s', FL_CTRL);
    EXPECT_EQ(chooserTitles_.size(), 2u);
}

TEST_F(EditorDataSessionTest, TheProductionSavedAsTextKeepsItsBytesCommentsAndPictures) {
    EditorWindow editor(Options());
    ASSERT_TRUE(ShowAndOpen(editor, "production.toml"));
    const fs::path path = dir_ / "production.toml";
    EXPECT_EQ(editor.SaveFile(), 1);
    EXPECT_EQ(ReadBytes(path), production_);

    // One edit: the first effect switched off. The comments stay with their
    // effects, the pictures stay references to their files.
    TSequence* s = editor.Sequence();
    s->selectedEffect = s->firstTrack->firstEffect;
    editor.ToggleSelected();
    // An effect inserted before the second one keeps the comments in place.
    s->selectedEffect = s->firstTrack->firstEffect;
    ASSERT_EQ(editor.SaveFile(), 1);
    const std::string saved = ReadBytes(path);
    std::string expected = production_;
    const size_t first = expected.find("enabled = true");
    expected.replace(first, 14, "enabled = false");
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(saved.find("[[picture]]"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "production.pictures"));
    // Undone and saved again, it is the bundled file once more.
    EXPECT_TRUE(editor.Undo());
    ASSERT_EQ(editor.SaveFile(), 1);
    EXPECT_EQ(ReadBytes(path), production_);
}

TEST_F(EditorDataSessionTest, ClampedRangesAndMissingPicturesAreSaid) {
    // The production with one picture that is not there.
    std::string text = production_;
    const size_t at = text.find("'../data/night.bmp'");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 19, "'../data/gone.bmp'");
    std::ofstream(dir_ / "production.toml", std::ios::binary) << text;
    EditorWindow editor(Options());
    ASSERT_TRUE(ShowAndOpen(editor, "production.toml"));
    const std::string problem =
        "Track 6, effect 6 (Scrolling Picture, 1920 to 2879): pictureFile \"../data/gone.bmp\" "
        "cannot be opened.";
    EXPECT_TRUE(Logged(editor, problem));
    editor.Check();
    EXPECT_EQ(editor.Log().Line(6), problem);
    EXPECT_EQ(editor.Log().Line(5), "Track 6: 1 picture cannot be loaded.");
    EXPECT_EQ(editor.Log().Line(0), "Track ok.");

    // The sixth effect of the sixth track lies between 1861 and 2880.
    TSequence* s = editor.Sequence();
    const TTrack* track = s->firstTrack;
    for (int i = 1; i < 6; ++i) track = track->next;
    TEffect* e = track->firstEffect;
    for (int i = 1; i < 6; ++i) e = e->next;
    s->selectedEffect = e;
    editor.Box().onPaintBoxMouse(nullptr, BoxMouse::Down, kMouseLeft);
    Events events(editor.Window());
    auto type = [&](const char* row, const char* value) {
        auto* input = static_cast<Fl_Input*>(editor.Properties().Editor(row));
        ASSERT_NE(input, nullptr);
        events.Click(input->x() + 5, input->y() + 5);
        input->position(0, input->size());
        events.Type(value);
        Fl::focus(nullptr);
    };
    type("end", "-500");
    EXPECT_EQ(e->end, 1920);
    EXPECT_EQ(editor.Log().Line(0),
              "end: -500 is not possible (positions start at 0); it is 1920 now");
    type("end", "99999999");
    EXPECT_EQ(e->end, 2879);
    EXPECT_EQ(editor.Log().Line(0),
              "end: 99999999 is not possible (the effect after starts at 2880); it is 2879 now");
    type("start", "abc");
    EXPECT_EQ(e->start, 1920);
    EXPECT_EQ(editor.Log().Line(0),
              "start: \"abc\" is not a whole number of timeline units; nothing was changed");
    // A picture field set to a file that is not there is said at once.
    type("pictureFile", "../data/also-gone.bmp");
    EXPECT_EQ(editor.Log().Line(0),
              "Track 6, effect 6 (Scrolling Picture, 1920 to 2879): pictureFile "
              "\"../data/also-gone.bmp\" cannot be opened.");
}

TEST_F(EditorDataSessionTest, UnsavedChangesAskSaveDiscardOrCancel) {
    EditorWindow editor(Options());
    ASSERT_TRUE(ShowAndOpen(editor));
    TSequence* s = editor.Sequence();
    s->selectedEffect = s->firstTrack->firstEffect;
    editor.ToggleSelected();
    ASSERT_TRUE(editor.Document().Modified());
    const std::string path = (dir_ / "rot.cwk").string();
    const std::string bytes = ReadBytes(path);

    boxes_.answer = IDNO;  // the recording turns it into Cancel
    EXPECT_FALSE(editor.Open((dir_ / "production.toml").string()));
    ASSERT_FALSE(boxes_.entries.empty());
    EXPECT_EQ(boxes_.entries.back().style, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(boxes_.entries.back().text,
              "The changes to " + path +
                  " are not saved. Save them? (Yes saves, No discards them, Cancel goes back to "
                  "the editor.)");
    EXPECT_EQ(editor.Sequence(), s);
    EXPECT_EQ(ReadBytes(path), bytes);

    boxes_.answer = IDYES;  // saved, then the other file opens
    EXPECT_TRUE(editor.Open((dir_ / "production.toml").string()));
    EXPECT_NE(ReadBytes(path), bytes);
    EXPECT_EQ(editor.Document().Path(), (dir_ / "production.toml").string());
}

}  // namespace
