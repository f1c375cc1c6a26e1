// The editor's file dialog: a "/" typed into its empty name field stays, and
// the path typed after it is taken from the root.
#include "editor/file_dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/fltk_launcher_ui.h"

namespace {

void TypeInto(Fl_Input_* input, const std::string& text) {
    static char letter[2] = {0, 0};
    Fl::focus(input);
    for (char c : text) {
        letter[0] = c;
        Fl::e_keysym = static_cast<unsigned char>(c);
        Fl::e_state = 0;
        Fl::e_text = letter;
        Fl::e_length = 1;
        Fl::handle(FL_KEYBOARD, input->window());
    }
}

TEST(FileDialog, ASlashTypedIntoTheEmptyNameFieldStartsFromTheRoot) {
    if (!FltkLauncherUi::DisplayAvailable()) GTEST_SKIP() << "no X display (run under xvfb-run)";
    std::string typed;
    const std::string chosen =
        AskForFile("Save", "*", "", true, [&typed](Fl_File_Chooser& chooser) {
            Fl_Input_* name = ChooserNameField(chooser);
            ASSERT_NE(name, nullptr);
            name->value("");
            TypeInto(name, "/");
            typed = name->value();
            TypeInto(name, "tmp/x.toml");
            EXPECT_STREQ(chooser.value(), "/tmp/x.toml");
            chooser.hide();
        });
    EXPECT_EQ(typed, "/");
}

}  // namespace
