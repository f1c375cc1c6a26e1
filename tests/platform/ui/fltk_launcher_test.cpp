// The launcher window as FLTK builds it: every control where the layout puts
// it, with its text, in tab order; and the message boxes.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include "platform/ui/fltk_launcher_ui.h"
#include "platform/ui/fltk_message_boxes.h"
#include "player/shell/main_form.h"

namespace {

// Counts activations and ignores every other launcher event.
struct NoEvents : LauncherEvents {
    void OnActivate() override { ++activations; }
    void OnTimer() override {}
    void OnClick(int) override {}
    void OnKeyDown() override {}
    int activations = 0;
};

TEST(FltkLauncher, ControlsStandWhereTheLayoutPutsThem) {
    if (!FltkLauncherUi::DisplayAvailable()) GTEST_SKIP() << "no X display (run under xvfb-run)";
    FltkLauncherUi ui;
    NoEvents events;
    ui.Create(TForm1::Layout(), TForm1::Controls(), &events);
    Fl_Widget* window = ui.Window();
    ASSERT_NE(window, nullptr);
    // The window must take its size and title from the layout: 405 × 226, titled "Mirador 77".
    EXPECT_EQ(window->w(), 405);
    EXPECT_EQ(window->h(), 226);
    EXPECT_STREQ(window->label(), "Mirador 77");
    // Each control is compared with its spec for position, size, text and enabled state. The
    // control's name goes with every mismatch.
    for (const ControlSpec& c : TForm1::Controls()) {
        Fl_Widget* w = ui.Widget(c.id);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->x(), c.left) << c.name;
        EXPECT_EQ(w->y(), c.top) << c.name;
        EXPECT_EQ(w->w(), c.width) << c.name;
        EXPECT_EQ(w->h(), c.height) << c.name;
        EXPECT_EQ(ui.Text(c.id), c.text) << c.name;
        EXPECT_EQ(w->active() != 0, c.enabled) << c.name;
    }
    // Tab order runs through the buttons, then the radio buttons, then the check box.
    EXPECT_EQ(ui.FocusOrder(), (std::vector<int>{Button1, Button2, RadioButton1, RadioButton2,
                                                 RadioButton3, CheckBox1}));
    EXPECT_TRUE(ui.Checked(RadioButton3));
    EXPECT_TRUE(ui.Checked(CheckBox1));
    // Checking RadioButton2 must uncheck RadioButton3, which was checked at start.
    ui.SetChecked(RadioButton2, true);  // radio buttons exclude each other
    EXPECT_FALSE(ui.Checked(RadioButton3));
    ui.SetText(Label1, "Ready.");
    EXPECT_EQ(ui.Text(Label1), "Ready.");
    ASSERT_NE(ui.Canvas(Image2), nullptr);
    // The Image2 and PaintBox1 canvases must exist with the sizes the layout gives them.
    EXPECT_EQ(ui.Canvas(Image2)->width, 377);
    EXPECT_EQ(ui.Canvas(PaintBox1)->height, 97);
}

}  // namespace

namespace {

// After a run the window comes back from maximised to its centred place.
TEST(FltkLauncher, RestoringFromMaximisedPutsTheWindowBack) {
    if (!FltkLauncherUi::DisplayAvailable()) GTEST_SKIP() << "no X display (run under xvfb-run)";
    FltkLauncherUi ui;
    NoEvents events;
    ui.Create(TForm1::Layout(), TForm1::Controls(), &events);
    Fl_Widget* window = ui.Window();
    window->show();
    // Fl::check lets the window be shown and placed before its position is read.
    Fl::check();
    const int x = window->x(), y = window->y(), w = window->w(), h = window->h();
    // The window is centred on the screen, so x is (Fl::w() − 405) / 2 and y is worked out the
    // same way.
    EXPECT_EQ(x, (Fl::w() - 405) / 2);
    EXPECT_EQ(y, (Fl::h() - 226) / 2);
    // Maximising must grow the window. Restoring must bring back the exact position and size that
    // were saved before.
    ui.SetMaximised(true);
    EXPECT_GT(window->w(), w);
    EXPECT_GT(window->h(), h);
    ui.SetMaximised(false);
    EXPECT_EQ(window->x(), x);
    EXPECT_EQ(window->y(), y);
    EXPECT_EQ(window->w(), w);
    EXPECT_EQ(window->h(), h);
    ui.Quit();
}

// Each kind of box has exactly the buttons and the icon it names.
TEST(FltkMessageBox, ShowsTheButtonsAndIconOfItsKind) {
    if (!FltkLauncherUi::DisplayAvailable()) GTEST_SKIP() << "no X display (run under xvfb-run)";
    struct Case {
        int style;
        std::vector<std::string> buttons;
        const char* icon;  // null: none
    };
    // A null icon means the box must have no icon widget at all.
    const std::vector<Case> cases = {
        {MB_OK, {"OK"}, nullptr},
        {MB_ICONEXCLAMATION, {"OK"}, "!"},
        {MB_ICONINFORMATION, {"OK"}, "i"},
        {MB_YESNO | MB_ICONQUESTION, {"Yes", "No"}, "?"},
    };
    for (const Case& c : cases) {
        MessageDialog dialog("Some text for the box.", "Caption", c.style);
        EXPECT_STREQ(dialog.Window()->label(), "Caption");
        std::vector<std::string> labels;
        for (Fl_Button* b : dialog.Buttons()) labels.push_back(b->label());
        EXPECT_EQ(labels, c.buttons) << c.style;
        if (c.icon) {
            ASSERT_NE(dialog.Icon(), nullptr) << c.style;
            EXPECT_STREQ(dialog.Icon()->label(), c.icon);
        } else {
            EXPECT_EQ(dialog.Icon(), nullptr) << c.style;
        }
        // A plain button: no return-key glyph drawn on it.
        for (Fl_Button* b : dialog.Buttons())
            EXPECT_EQ(dynamic_cast<Fl_Return_Button*>(b), nullptr);
    }
}

TEST(FltkMessageBox, AnswersWithTheButtonPressed) {
    if (!FltkLauncherUi::DisplayAvailable()) GTEST_SKIP() << "no X display (run under xvfb-run)";
    struct Case {
        int style;
        int button;  // -1: the window is closed
        int answer;
    };
    const std::vector<Case> cases = {
        {MB_YESNO | MB_ICONQUESTION, 0, IDYES},
        {MB_YESNO | MB_ICONQUESTION, 1, IDNO},
        {MB_YESNO | MB_ICONQUESTION, -1, IDNO},
        {MB_ICONEXCLAMATION, 0, IDOK},
        {MB_OK, -1, IDOK},
    };
    for (const Case& c : cases) {
        MessageDialog dialog("Overwrite?", "file.cws", c.style);
        // A button index of −1 targets the window itself, whose callback is the close. Closing a
        // Yes/No box answers IDNO, and closing an OK box answers IDOK.
        Fl_Widget* target = c.button < 0 ? static_cast<Fl_Widget*>(dialog.Window())
                                         : dialog.Buttons()[static_cast<size_t>(c.button)];
        // Run blocks in its own loop, so the press is scheduled 0.05 s ahead and fires from inside
        // that loop. The lambda captures nothing, so it converts to the plain callback pointer
        // that Fl::add_timeout takes.
        Fl::add_timeout(
            0.05, [](void* w) { static_cast<Fl_Widget*>(w)->do_callback(); }, target);
        EXPECT_EQ(dialog.Run(), c.answer) << c.style << " " << c.button;
    }
}

}  // namespace
