/*
 * Builds the launcher form as an FLTK window. Create makes a centred, fixed-size window with one
 * widget per control spec, and keeps maps from control id to widget, canvas and label text, and
 * from widget back to id. The setters look controls up by id and ignore ids they do not know.
 * Widget callbacks, a repeating timer, window activation and an optional global key hook all
 * report to the LauncherEvents given to Create. Run shows the window and loops on FLTK events
 * until Quit is called or the window is closed.
 */
#include "platform/ui/fltk_launcher_ui.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Round_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/surface/surface.h"

namespace {

// The dispatch hook is a plain function, so the hooked form and its events are kept here; only one
// form can hold the hook at a time.
FltkLauncherUi* keyHookOwner = nullptr;
LauncherEvents* keyHookEvents = nullptr;

// About 8 point at 96 dots per inch, narrow enough for the longest caption.
constexpr int kFontPixels = 10;

int DispatchWithKeyHook(int event, Fl_Window* window) {
    // Every key press without Alt reaches OnKeyDown first, and FLTK's default dispatch still
    // handles the event afterwards.
    if (event == FL_KEYDOWN && keyHookEvents && !(Fl::event_state() & FL_ALT))
        keyHookEvents->OnKeyDown();
    return Fl::handle_(event, window);
}

}  // namespace

// A control that shows a 32-bit surface: a picture stretched to the control,
// or a canvas the form draws on.
class CanvasBox : public Fl_Widget {
public:
    // The surface is made at the control's size when the widget is made, and it keeps that size.
    CanvasBox(int x, int y, int w, int h) : Fl_Widget(x, y, w, h), surface_(w, h) {}
    Dc* GetDc() { return surface_.GetDc(); }
    void draw() override {
        const int w = surface_.Width();
        const int h = surface_.Height();
        if (w <= 0 || h <= 0) return;
        // Repacks each 0x00RRGGBB pixel into the byte triple that fl_draw_image takes; the buffer
        // is a member, so each redraw reuses it.
        rgb_.resize(static_cast<size_t>(w) * h * 3);
        const uint32_t* p = surface_.Pixels();
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
            rgb_[3 * i] = static_cast<unsigned char>(p[i] >> 16);
            rgb_[3 * i + 1] = static_cast<unsigned char>(p[i] >> 8);
            rgb_[3 * i + 2] = static_cast<unsigned char>(p[i]);
        }
        fl_draw_image(rgb_.data(), x(), y(), w, h, 3);
    }

private:
    Surface surface_;
    std::vector<unsigned char> rgb_;
};

class LauncherWindow : public Fl_Double_Window {
public:
    LauncherWindow(int w, int h, const char* caption, FltkLauncherUi* ui)
        : Fl_Double_Window(w, h, caption), ui_(ui) {}
    int handle(int event) override {
        const int used = Fl_Double_Window::handle(event);
        // Each time the window becomes active the form hears of it, after the
        // event itself is done.
        if (event == FL_FOCUS || event == FL_SHOW) Fl::add_timeout(0.0, Activated, ui_);
        return used;
    }

private:
    static void Activated(void* ui) { static_cast<FltkLauncherUi*>(ui)->Activate(); }
    FltkLauncherUi* ui_;
};

FltkLauncherUi::FltkLauncherUi() = default;

FltkLauncherUi::~FltkLauncherUi() {
    // Removes any pending tick that would otherwise reach this object after it is gone, and gives
    // back the key hook only if this form holds it.
    Fl::remove_timeout(TimerTick, this);
    if (keyHookOwner == this) InstallKeyHook(false);
    if (window_) window_->hide();
}

bool FltkLauncherUi::DisplayAvailable() {
    return DisplayProblem().empty();
}

std::string FltkLauncherUi::DisplayProblem() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "DISPLAY is not set";
    // The display is opened only to test it, and is closed at once.
    Display* d = XOpenDisplay(display);
    if (!d) return std::string("cannot open display ") + display;
    XCloseDisplay(d);
    return {};
}

void FltkLauncherUi::Create(const FormSpec& form, const std::vector<ControlSpec>& controls,
                            LauncherEvents* events) {
    events_ = events;
    Fl::visual(FL_DOUBLE | FL_RGB);
    window_ = std::make_unique<LauncherWindow>(form.clientWidth, form.clientHeight,
                                               form.caption.c_str(), this);
    // copy_label gives the window its own copy of the caption instead of a pointer into
    // form.caption.
    window_->copy_label(form.caption.c_str());
    // Focusable controls first, in tab order: FLTK moves the focus in child order.
    std::vector<ControlSpec> ordered = controls;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ControlSpec& a, const ControlSpec& b) {
                         // Controls with a negative tab index sort after all others, and
                         // stable_sort keeps spec order among equal indices. So tab indices 2, -1,
                         // 0 give the order 0, 2, -1.
                         const int ta = a.tabIndex < 0 ? 1 << 20 : a.tabIndex;
                         const int tb = b.tabIndex < 0 ? 1 << 20 : b.tabIndex;
                         return ta < tb;
                     });
    // Widgets made between begin() and end() become children of the window and are deleted with
    // it.
    window_->begin();
    for (const ControlSpec& c : ordered) {
        Fl_Widget* widget = nullptr;
        switch (c.kind) {
            case ControlKind::Picture:
            case ControlKind::PaintBox: {
                auto* canvas = new CanvasBox(c.left, c.top, c.width, c.height);
                canvases_[c.id] = canvas;
                widget = canvas;
                break;
            }
            case ControlKind::Label: {
                auto* box = new Fl_Box(c.left, c.top, c.width, c.height);
                box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
                widget = box;
                break;
            }
            case ControlKind::RadioButton: {
                auto* radio = new Fl_Round_Button(c.left, c.top, c.width, c.height);
                radio->type(FL_RADIO_BUTTON);
                radio->value(c.checked ? 1 : 0);
                widget = radio;
                break;
            }
            case ControlKind::CheckBox: {
                auto* check = new Fl_Check_Button(c.left, c.top, c.width, c.height);
                check->value(c.checked ? 1 : 0);
                widget = check;
                break;
            }
            case ControlKind::PushButton:
                widget = new Fl_Button(c.left, c.top, c.width, c.height);
                break;
        }
        if (c.kind != ControlKind::Picture && c.kind != ControlKind::PaintBox) {
            // FLTK keeps only the label's pointer, so the text is stored in labels_, whose map
            // nodes do not move.
            labels_[c.id] = c.text;
            widget->label(labels_[c.id].c_str());
            widget->labelsize(kFontPixels);
        }
        // Such controls cannot take keyboard focus, which also keeps them out of FocusOrder.
        if (c.tabIndex < 0) widget->clear_visible_focus();
        if (!c.enabled) widget->deactivate();
        widget->callback(Clicked, this);
        widgets_[c.id] = widget;
        ids_[widget] = c.id;
    }
    window_->end();
    // Centred on the screen, fixed size.
    window_->position((Fl::w() - form.clientWidth) / 2, (Fl::h() - form.clientHeight) / 2);
    // Equal minimum and maximum sizes stop the user from resizing the window.
    window_->size_range(form.clientWidth, form.clientHeight, form.clientWidth, form.clientHeight);
}

Fl_Widget* FltkLauncherUi::Widget(int controlId) const {
    const auto it = widgets_.find(controlId);
    return it == widgets_.end() ? nullptr : it->second;
}

Fl_Widget* FltkLauncherUi::Window() const {
    return window_.get();
}

std::vector<int> FltkLauncherUi::FocusOrder() const {
    std::vector<int> order;
    if (!window_) return order;
    // Children are in the order Create added them, which is tab order.
    for (int i = 0; i < window_->children(); ++i) {
        Fl_Widget* child = window_->child(i);
        if (!child->visible_focus()) continue;
        const auto it = ids_.find(child);
        if (it != ids_.end()) order.push_back(it->second);
    }
    return order;
}

void FltkLauncherUi::SetPicture(int controlId, const Dc& picture) {
    Dc* canvas = Canvas(controlId);
    if (!canvas) return;
    // The whole picture is scaled over the whole canvas; an unusable picture leaves the canvas
    // unchanged, but it is still redrawn.
    StretchBlt(canvas, 0, 0, canvas->width, canvas->height, &picture, 0, 0, picture.width,
               picture.height);
    Refresh(controlId);
}

void FltkLauncherUi::SetText(int controlId, const std::string& text) {
    Fl_Widget* widget = Widget(controlId);
    if (!widget) return;
    // The widget keeps a pointer into labels_, as in Create, so the stored string is replaced
    // before label() is called.
    labels_[controlId] = text;
    widget->label(labels_[controlId].c_str());
    // A label drawn inside its box needs the window behind it redrawn too.
    if (window_) window_->damage(FL_DAMAGE_ALL, widget->x(), widget->y(), widget->w(), widget->h());
    widget->redraw();
}

std::string FltkLauncherUi::Text(int controlId) const {
    const auto it = labels_.find(controlId);
    // Canvases and unknown ids have no stored label and give an empty string.
    return it == labels_.end() ? std::string() : it->second;
}

bool FltkLauncherUi::Checked(int controlId) const {
    // Check buttons and round buttons derive from Fl_Button; labels and canvases fail the cast and
    // read as unchecked.
    auto* button = dynamic_cast<Fl_Button*>(Widget(controlId));
    return button && button->value() != 0;
}

void FltkLauncherUi::SetChecked(int controlId, bool checked) {
    auto* button = dynamic_cast<Fl_Button*>(Widget(controlId));
    if (!button) return;
    if (checked && button->type() == FL_RADIO_BUTTON) {
        // setonly checks this radio button and clears the others in its group; unchecking a radio
        // button changes no other button.
        button->setonly();
    } else {
        button->value(checked ? 1 : 0);
    }
}

void FltkLauncherUi::SetVisible(int controlId, bool visible) {
    Fl_Widget* widget = Widget(controlId);
    if (!widget) return;
    if (visible) {
        widget->show();
    } else {
        widget->hide();
    }
    // The whole window is redrawn so that the area of a hidden widget is painted over.
    if (window_) window_->redraw();
}

Dc* FltkLauncherUi::Canvas(int controlId) {
    const auto it = canvases_.find(controlId);
    return it == canvases_.end() ? nullptr : it->second->GetDc();
}

void FltkLauncherUi::Refresh(int controlId) {
    if (Fl_Widget* widget = Widget(controlId)) widget->redraw();
}

void FltkLauncherUi::RepaintNow() {
    if (!window_) return;
    window_->redraw();
    // flush draws now, instead of when the event loop next runs.
    Fl::flush();
}

void FltkLauncherUi::TimerTick(void* self) {
    auto* ui = static_cast<FltkLauncherUi*>(self);
    if (!ui->timerEnabled_) return;
    // The timeout is rescheduled before OnTimer runs, so a handler that turns the timer off
    // cancels this new timeout through SetTimer.
    Fl::repeat_timeout(ui->interval_, TimerTick, self);
    if (ui->events_) ui->events_->OnTimer();
}

void FltkLauncherUi::SetTimer(bool enabled, int intervalMs) {
    // Milliseconds become seconds, so 40 gives 0.04. A new interval on a running timer takes
    // effect from the next repeat, and enabling the timer twice adds no second timeout.
    interval_ = intervalMs / 1000.0;
    const bool wasEnabled = timerEnabled_;
    timerEnabled_ = enabled;
    if (enabled && !wasEnabled) Fl::add_timeout(interval_, TimerTick, this);
    if (!enabled) Fl::remove_timeout(TimerTick, this);
}

void FltkLauncherUi::InstallKeyHook(bool installed) {
    if (installed) {
        keyHookOwner = this;
        // events_ is read as it is at this moment, so no key presses are reported if the hook is
        // installed before Create.
        keyHookEvents = events_;
        Fl::event_dispatch(DispatchWithKeyHook);
    } else {
        keyHookOwner = nullptr;
        keyHookEvents = nullptr;
        // A null dispatch function restores FLTK's default.
        Fl::event_dispatch(nullptr);
    }
}

void FltkLauncherUi::ProcessMessages() {
    // Handles pending events without waiting for new ones.
    Fl::check();
}

void FltkLauncherUi::Activate() {
    if (events_) events_->OnActivate();
}

void FltkLauncherUi::Clicked(Fl_Widget* widget, void* self) {
    auto* ui = static_cast<FltkLauncherUi*>(self);
    const auto it = ui->ids_.find(widget);
    if (ui->events_ && it != ui->ids_.end()) ui->events_->OnClick(it->second);
}

void FltkLauncherUi::Run() {
    if (!window_) return;
    window_->show();
    // The loop also ends when the window is hidden without Quit, as by its close box.
    while (!quit_ && Fl::wait() >= 0) {
        if (!window_->shown() && !quit_) break;
    }
}

void FltkLauncherUi::Quit() {
    quit_ = true;
    if (window_) window_->hide();
}

void FltkLauncherUi::SetMaximised(bool maximised) {
    if (!window_ || maximised == maximised_) return;
    if (maximised) {
        // The normal place and size come back when the window is restored.
        normal_ = {window_->x(), window_->y(), window_->w(), window_->h()};
        int x, y, w, h;
        Fl::screen_work_area(x, y, w, h);
        // Lifts the fixed size so the window can take the screen's work area; restoring fixes the
        // size again at the normal size.
        window_->size_range(1, 1);
        window_->resize(x, y, w, h);
    } else {
        window_->resize(normal_.x, normal_.y, normal_.w, normal_.h);
        window_->size_range(normal_.w, normal_.h, normal_.w, normal_.h);
    }
    maximised_ = maximised;
    // Processes pending events so the new geometry is handled before returning.
    Fl::check();
}

void FltkLauncherUi::SetCursorVisible(bool visible) {
    if (window_) window_->cursor(visible ? FL_CURSOR_DEFAULT : FL_CURSOR_NONE);
}

void FltkLauncherUi::SetOuterSize(int width, int height) {
    if (!window_) return;
    // The frame's size is known only once the window is shown; before that, the whole size goes to
    // the client area. Example: an outer width of 800, with decorated_w 810 and w 800, gives a
    // client width of 790.
    const int frameW = window_->shown() ? window_->decorated_w() - window_->w() : 0;
    const int frameH = window_->shown() ? window_->decorated_h() - window_->h() : 0;
    const int w = std::max(1, width - frameW);
    const int h = std::max(1, height - frameH);
    window_->resize(window_->x(), window_->y(), w, h);
    window_->size_range(w, h, w, h);
    Fl::check();
}
