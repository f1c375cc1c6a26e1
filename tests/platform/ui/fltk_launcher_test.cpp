// The launcher window as FLTK builds it: every control where the layout puts
// it, with its text, in tab order.
#include <FL/Fl_Widget.H>
#include <gtest/gtest.h>

#include "platform/ui/fltk_launcher_ui.h"
#include "player/shell/main_form.h"

namespace {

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
    EXPECT_EQ(window->w(), 405);
    EXPECT_EQ(window->h(), 226);
    EXPECT_STREQ(window->label(), "Mirador 77");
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
    EXPECT_EQ(ui.FocusOrder(), (std::vector<int>{Button1, Button2, RadioButton1, RadioButton2,
                                                 RadioButton3, CheckBox1}));
    EXPECT_TRUE(ui.Checked(RadioButton3));
    EXPECT_TRUE(ui.Checked(CheckBox1));
    ui.SetChecked(RadioButton2, true);  // radio buttons exclude each other
    EXPECT_FALSE(ui.Checked(RadioButton3));
    ui.SetText(Label1, "Ready.");
    EXPECT_EQ(ui.Text(Label1), "Ready.");
    ASSERT_NE(ui.Canvas(Image2), nullptr);
    EXPECT_EQ(ui.Canvas(Image2)->width, 377);
    EXPECT_EQ(ui.Canvas(PaintBox1)->height, 97);
}

}  // namespace
