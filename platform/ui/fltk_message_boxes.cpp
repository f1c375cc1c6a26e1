/*
 * Builds and runs modal FLTK message boxes. The constructor takes the button kind from the low
 * four bits of the style and the icon from the next four. It sizes the window from the measured
 * text, lays out the icon, text and buttons, and records each button's answer. Run shows the box
 * and spins the event loop until Pressed or Closed hides the window, then returns the stored
 * answer.
 */
#include "platform/ui/fltk_message_boxes.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
constexpr int kFontPixels = 12;
constexpr int kMinTextWidth = 160;
constexpr int kMaxTextWidth = 420;

struct IconLook {
    const char* glyph;
    Fl_Color colour;
};

// The icon a style names; none for a simple notice.
bool IconFor(int style, IconLook* look) {
    // Only the question, exclamation and information values give an icon; any other value in these
    // bits gives none.
    switch (style & 0xF0) {
        case MB_ICONQUESTION:
            *look = {"?", fl_rgb_color(0x20, 0x60, 0xC0)};
            return true;
        case MB_ICONEXCLAMATION:
            *look = {"!", fl_rgb_color(0xE8, 0xB0, 0x00)};
            return true;
        case MB_ICONINFORMATION:
            *look = {"i", fl_rgb_color(0x20, 0x60, 0xC0)};
            return true;
        default:
            return false;
    }
}

// The box's owner when it is one of the program's shown windows; a value that
// is not (a plug-in may hand back anything) counts as none.
const Fl_Window* OwnerWindow() {
    const void* owner = MessageOwner();
    // The owner is only compared with the program's shown windows, and is used as a window only
    // when it matches one.
    for (Fl_Window* w = Fl::first_window(); owner && w; w = Fl::next_window(w))
        if (w == owner) return w;
    return nullptr;
}

}  // namespace

MessageDialog::MessageDialog(const std::string& text, const std::string& caption, int style) {
    // Any button kind other than Yes/No and Yes/No/Cancel gets a single OK button.
    const bool withCancel = (style & 0x0F) == MB_YESNOCANCEL;
    const bool question = (style & 0x0F) == MB_YESNO || withCancel;
    IconLook look{};
    const bool hasIcon = IconFor(style, &look);

    // The text's size, wrapped at the widest a box gets.
    fl_font(FL_HELVETICA, kFontPixels);
    int textW = kMaxTextWidth;
    int textH = 0;
    // With the width preset, fl_measure wraps the text at kMaxTextWidth and returns the width and
    // height it takes. The width is then held between 160 and 420.
    fl_measure(text.c_str(), textW, textH, 0);
    textW = std::clamp(textW, kMinTextWidth, kMaxTextWidth);
    // The text area is at least as tall as the icon, or one line when there is no icon.
    textH = std::max(textH, hasIcon ? kIconSize : kFontPixels + 4);

    const int iconSpace = hasIcon ? kIconSize + kMargin : 0;
    const int buttonCount = withCancel ? 3 : question ? 2 : 1;
    const int buttonsW = buttonCount * kButtonWidth + (buttonCount - 1) * kButtonGap;
    // Example for Yes/No/Cancel: the buttons take 3 × 75 + 2 × 8 = 241, so the box is at least 265
    // wide. With an icon and 160 of text, the other term is 12 + 44 + 160 + 12 = 228, so 265 wins.
    const int w = std::max(kMargin + iconSpace + textW + kMargin, buttonsW + 2 * kMargin);
    const int h = kMargin + textH + kMargin + kButtonHeight + kMargin;

    window_ = std::make_unique<Fl_Window>(w, h);
    window_->copy_label(caption.c_str());
    window_->begin();
    if (hasIcon) {
        icon_ = new Fl_Box(kMargin, kMargin, kIconSize, kIconSize);
        icon_->box(FL_OVAL_BOX);
        icon_->color(look.colour);
        icon_->labelcolor(FL_WHITE);
        icon_->labelfont(FL_HELVETICA_BOLD);
        icon_->labelsize(22);
        icon_->label(look.glyph);
    }
    auto* message = new Fl_Box(kMargin + iconSpace, kMargin, textW, textH);
    message->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    message->labelsize(kFontPixels);
    message->copy_label(text.c_str());

    // Buttons centred under the text: OK, or Yes then No (then Cancel).
    int x = (w - buttonsW) / 2;
    const int y = h - kMargin - kButtonHeight;
    auto addButton = [&](const char* label, int answer, int shortcut) {
        auto* button = new Fl_Button(x, y, kButtonWidth, kButtonHeight, label);
        button->labelsize(kFontPixels);
        button->shortcut(shortcut);
        button->callback(Pressed, this);
        buttons_.push_back(button);
        answers_.push_back(answer);
        // x is captured by reference, so each button lands one button width and one gap to the
        // right of the last.
        x += kButtonWidth + kButtonGap;
    };
    if (question) {
        addButton("Yes", IDYES, 'y');
        addButton("No", IDNO, 'n');
        // The close answer is always the answer of the rightmost button.
        closeAnswer_ = IDNO;
        if (withCancel) {
            addButton("Cancel", IDCANCEL, 'c');
            closeAnswer_ = IDCANCEL;
        }
    } else {
        addButton("OK", IDOK, FL_Enter);
        closeAnswer_ = IDOK;
    }
    window_->end();
    // set_modal keeps input away from the program's other windows while the box is shown.
    window_->set_modal();
    // Escape and the window's close box give the answer that does nothing.
    window_->callback(Closed, this);
    // Centred over the window it belongs to, else on the screen.
    if (const Fl_Window* owner = OwnerWindow())
        window_->position(owner->x() + (owner->w() - w) / 2, owner->y() + (owner->h() - h) / 2);
    else
        window_->position((Fl::w() - w) / 2, (Fl::h() - h) / 2);
}

MessageDialog::~MessageDialog() = default;

void MessageDialog::Pressed(Fl_Widget* button, void* self) {
    auto* dialog = static_cast<MessageDialog*>(self);
    for (size_t i = 0; i < dialog->buttons_.size(); ++i)
        if (dialog->buttons_[i] == button) dialog->answer_ = dialog->answers_[i];
    dialog->window_->hide();
}

void MessageDialog::Closed(Fl_Widget*, void* self) {
    auto* dialog = static_cast<MessageDialog*>(self);
    dialog->answer_ = dialog->closeAnswer_;
    dialog->window_->hide();
}

int MessageDialog::Run() {
    // answer_ is reset so that Run can be called again. If the window is hidden without a button
    // press or a close, the close answer is returned.
    answer_ = 0;
    window_->show();
    // Every kind of box has at least one button, so front() exists; focus starts on Yes or OK.
    buttons_.front()->take_focus();
    while (window_->shown()) Fl::wait();
    return answer_ ? answer_ : closeAnswer_;
}

int FltkMessageBoxes::Show(const std::string& text, const std::string& caption, int style) {
    // The dialog and its window are destroyed when Show returns.
    MessageDialog dialog(text, caption, style);
    return dialog.Run();
}
