// The launcher as an FLTK window.
#pragma once

#include <map>
#include <memory>

#include "platform/ui/launcher_ui.h"

class Fl_Widget;
class LauncherWindow;
class CanvasBox;

class FltkLauncherUi : public LauncherUi {
public:
    FltkLauncherUi();
    ~FltkLauncherUi() override;

    // True when a display can be opened.
    static bool DisplayAvailable();
    // Why no display can be opened; empty when one can.
    static std::string DisplayProblem();

    void Create(const FormSpec& form, const std::vector<ControlSpec>& controls,
                LauncherEvents* events) override;
    void SetPicture(int controlId, const Dc& picture) override;
    void SetText(int controlId, const std::string& text) override;
    std::string Text(int controlId) const override;
    bool Checked(int controlId) const override;
    void SetChecked(int controlId, bool checked) override;
    void SetVisible(int controlId, bool visible) override;
    Dc* Canvas(int controlId) override;
    void Refresh(int controlId) override;
    void RepaintNow() override;
    void SetTimer(bool enabled, int intervalMs) override;
    void InstallKeyHook(bool installed) override;
    void ProcessMessages() override;
    void Run() override;
    void Quit() override;
    void SetMaximised(bool maximised) override;
    void SetCursorVisible(bool visible) override;
    void SetOuterSize(int width, int height) override;
    bool HasWindow() const override { return true; }

    // For tests: the widget made for a control, and the window.
    Fl_Widget* Widget(int controlId) const;
    Fl_Widget* Window() const;
    // Control ids in keyboard focus order.
    std::vector<int> FocusOrder() const;
    // Fires the activation as the window system would on focus.
    void Activate();

private:
    static void TimerTick(void* self);
    static void Clicked(Fl_Widget* widget, void* self);
    static void Activated(void* self);

    std::unique_ptr<LauncherWindow> window_;
    std::map<int, Fl_Widget*> widgets_;
    std::map<int, CanvasBox*> canvases_;
    std::map<const Fl_Widget*, int> ids_;
    std::map<int, std::string> labels_;
    LauncherEvents* events_ = nullptr;
    struct Geometry {
        int x = 0, y = 0, w = 0, h = 0;
    };
    Geometry normal_;  // the window's place before it was maximised
    bool maximised_ = false;
    bool timerEnabled_ = false;
    double interval_ = 0.5;
    bool quit_ = false;
};
