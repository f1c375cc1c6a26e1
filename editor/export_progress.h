// The export's window: how far the capture has come, and Cancel. It does not
// hold the editor's window up.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <functional>
#include <string>

class Fl_Box;
class Fl_Button;
class Fl_Progress;

class ExportProgressWindow : public Fl_Double_Window {
public:
    ExportProgressWindow();
    // fraction 0 to 1; text under the bar.
    void Set(double fraction, const std::string& text);
    std::function<void()> onCancel;
    Fl_Button* CancelButton() const { return cancel_; }

private:
    Fl_Progress* bar_;
    Fl_Box* text_;
    Fl_Button* cancel_;
    std::string label_;
};
