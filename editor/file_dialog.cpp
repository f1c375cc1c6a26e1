/*
 * Shows an FLTK file chooser and waits on it, with the callback of its name field wrapped.
 * NameTyped catches a lone "/" and moves the chooser to the root; anything else goes on to the
 * chooser's own callback and data, kept in a NameField on AskForFile's stack. The field is found
 * by searching the widget trees of the shown windows for a file input.
 */
#include "editor/file_dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

namespace {

Fl_File_Input* FindNameField(Fl_Group* group) {
    for (int i = 0; group && i < group->children(); ++i) {
        Fl_Widget* child = group->child(i);
        if (auto* input = dynamic_cast<Fl_File_Input*>(child)) return input;
        // A widget that is not a group gives a null group, which ends the inner search at once.
        if (Fl_File_Input* inner = FindNameField(child->as_group())) return inner;
    }
    return nullptr;
}

// The chooser's own handling of its name field, and the chooser.
struct NameField {
    Fl_Callback* original = nullptr;
    void* data = nullptr;
    Fl_File_Chooser* chooser = nullptr;
};

void NameTyped(Fl_Widget* widget, void* data) {
    auto* field = static_cast<NameField*>(data);
    auto* input = static_cast<Fl_File_Input*>(widget);
    const char* value = input->value();
    // The root, typed alone: the chooser would take "/" for no folder.
    if (value && value[0] == '/' && value[1] == '\0') {
        field->chooser->directory("/");
        input->value("/");
        input->position(1);
        return;
    }
    if (field->original) field->original(widget, field->data);
}

}  // namespace

Fl_Input_* ChooserNameField(Fl_File_Chooser& chooser) {
    // The chooser's window is the one it showed last.
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->shown() && chooser.shown())
            if (Fl_File_Input* input = FindNameField(w)) return input;
    return nullptr;
}

std::string AskForFile(const std::string& title, const std::string& pattern,
                       const std::string& current, bool create,
                       const std::function<void(Fl_File_Chooser&)>& whileShown) {
    Fl_File_Chooser chooser(current.c_str(), pattern.c_str(),
                            create ? Fl_File_Chooser::CREATE : Fl_File_Chooser::SINGLE,
                            title.c_str());
    chooser.show();
    // field lives until the dialog has closed and the function returns, so the callback's pointer
    // to it holds while the chooser is shown.
    NameField field;
    field.chooser = &chooser;
    if (auto* input = static_cast<Fl_File_Input*>(ChooserNameField(chooser))) {
        field.original = input->callback();
        field.data = input->user_data();
        input->callback(NameTyped, &field);
    }
    if (whileShown) whileShown(chooser);
    while (chooser.shown()) Fl::wait();
    const char* chosen = chooser.value();
    return chosen ? chosen : std::string();
}
