// The editor's file dialog: FLTK's file chooser, except that a "/" typed
// into its empty name field starts a path from the root instead of being
// swallowed (the chooser would go to no folder at all and read the rest of
// the path as relative).
#pragma once

#include <functional>
#include <string>

class Fl_File_Chooser;

// Shows the chooser modally; the chosen file, or empty when cancelled.
// whileShown runs once the dialog is up (tests type into it from there).
std::string AskForFile(const std::string& title, const std::string& pattern,
                       const std::string& current, bool create,
                       const std::function<void(Fl_File_Chooser&)>& whileShown = {});

// The name field of a shown chooser, for tests.
class Fl_Input_;
Fl_Input_* ChooserNameField(Fl_File_Chooser& chooser);
