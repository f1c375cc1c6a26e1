// Message boxes as modal FLTK dialogs: exactly the buttons and the icon that
// the box's kind names (OK alone, Yes and No, or Yes, No and Cancel; no icon,
// or an exclamation, information or question mark).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"

class Fl_Window;
class Fl_Button;
class Fl_Box;
class Fl_Widget;

// One box, built but not yet shown; tests look inside it.
class MessageDialog {
public:
    MessageDialog(const std::string& text, const std::string& caption, int style);
    ~MessageDialog();
    MessageDialog(const MessageDialog&) = delete;
    MessageDialog& operator=(const MessageDialog&) = delete;

    // Shows the box modally until a button (or Escape, or closing the
    // window) answers it: IDOK, IDYES, IDNO or IDCANCEL.
    int Run();

    Fl_Window* Window() const { return window_.get(); }
    // The buttons from left to right.
    const std::vector<Fl_Button*>& Buttons() const { return buttons_; }
    // The icon, or null for a box without one.
    Fl_Box* Icon() const { return icon_; }

private:
    static void Pressed(Fl_Widget* button, void* self);
    static void Closed(Fl_Widget* window, void* self);

    std::unique_ptr<Fl_Window> window_;
    std::vector<Fl_Button*> buttons_;
    std::vector<int> answers_;  // per button
    Fl_Box* icon_ = nullptr;
    int closeAnswer_ = IDOK;
    int answer_ = 0;
};

class FltkMessageBoxes : public MessageBoxes {
public:
    int Show(const std::string& text, const std::string& caption, int style) override;
};
