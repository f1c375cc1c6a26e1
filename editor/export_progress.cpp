/*
 * A small window with a progress bar, a line of text and a Cancel button. Set moves the bar and
 * replaces the text. The button and the window's close box both call onCancel, when it is set.
 */
#include "editor/export_progress.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Progress.H>

ExportProgressWindow::ExportProgressWindow() : Fl_Double_Window(420, 110, "Export video") {
    bar_ = new Fl_Progress(10, 10, 400, 24);
    bar_->minimum(0);
    bar_->maximum(1);
    bar_->selection_color(fl_rgb_color(0, 90, 255));
    text_ = new Fl_Box(10, 40, 400, 24);
    text_->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    cancel_ = new Fl_Button(320, 74, 90, 26, "Cancel");
    cancel_->callback(
        [](Fl_Widget*, void* w) {
            auto* self = static_cast<ExportProgressWindow*>(w);
            if (self->onCancel) self->onCancel();
        },
        this);
    end();
    callback(
        [](Fl_Widget*, void* w) {  // closing the window cancels too
            auto* self = static_cast<ExportProgressWindow*>(w);
            if (self->onCancel) self->onCancel();
        },
        this);
}

void ExportProgressWindow::Set(double fraction, const std::string& text) {
    bar_->value(static_cast<float>(fraction));
    // The box keeps only the pointer it is given, so the text is held in label_ for as long as it
    // is shown.
    label_ = text;
    text_->label(label_.c_str());
    redraw();
}
