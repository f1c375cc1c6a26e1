// Driving the editor's window in tests: mouse and keys as FLTK hands them
// to a window, and a fixture that shows the window with a copy of the
// editor's timeline (run from the player's folder, as the editor runs).
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_window.h"
#include "platform/ui/fltk_launcher_ui.h"
#include "platform/ui/message_box.h"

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

inline void Settle() {
    for (int i = 0; i < 10; ++i) Fl::wait(0.01);
}

class EditorWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (!FltkLauncherUi::DisplayAvailable())
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        // The production names its files as seen from the player's folder.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(PLAYER_DIR);
        // A folder of its own: ctest runs the tests side by side.
        dir_ = std::filesystem::path(testing::TempDir()) /
               ("editor_" + std::to_string(getpid()) + "_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::copy_file(FIXTURE_FILE, dir_ / "rot.cwk");
        boxes_.answer = IDYES;
    }
    void TearDown() override {
        if (!previous_.empty()) std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    EditorOptions Options() {
        EditorOptions options;
        options.pluginPrefix = PLUGIN_DIR;
        options.dialogs = &boxes_;
        options.chooseFile = [this](const std::string& title, const std::string&,
                                    const std::string&, bool) {
            chooserTitles_.push_back(title);
            return chosenFile_;
        };
        return options;
    }
    // Shows the window with the copy of the production in it.
    bool ShowAndOpen(EditorWindow& editor, const std::string& name = "rot.cwk") {
        editor.Show();
        Settle();
        const bool opened = editor.Open((dir_ / name).string());
        Settle();
        return opened;
    }

    std::filesystem::path previous_;
    std::filesystem::path dir_;
    RecordingMessageBoxes boxes_;
    // What the file chooser was asked for and answers.
    std::vector<std::string> chooserTitles_;
    std::string chosenFile_;
};
