#include "platform/ui/fltk_message_boxes.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/fl_ask.H>

int FltkMessageBoxes::Show(const std::string& text, const std::string& caption, int style) {
    fl_message_title(caption.c_str());
    Fl_Widget* icon = fl_message_icon();
    const int iconStyle = style & 0xF0;
    if ((style & 0x0F) == MB_YESNO) {
        icon->label("?");
        fl_message_title(caption.c_str());
        // fl_choice answers 0 for the first button, 1 for the second.
        return fl_choice("%s", "No", "Yes", nullptr, text.c_str()) == 1 ? IDYES : IDNO;
    }
    icon->label(iconStyle == MB_ICONEXCLAMATION ? "!" : iconStyle == MB_ICONINFORMATION ? "i" : "");
    fl_message("%s", text.c_str());
    return IDOK;
}
