// The launcher without a window: activation comes once when Run starts, the
// timer never fires, and status texts go to standard output (when printing)
// and into statusHistory.
#pragma once

#include <map>
#include <memory>

#include "platform/surface/surface.h"
#include "platform/ui/launcher_ui.h"

// The public fields below are written by the overrides so that a test can read back what the
// launcher asked the form to do.
class HeadlessLauncherUi : public LauncherUi {
public:
    // With printStatus false, status texts still go into statusHistory; they just aren't written
    // to standard output.
    explicit HeadlessLauncherUi(bool printStatus) : printStatus_(printStatus) {}

    void Create(const FormSpec& form, const std::vector<ControlSpec>& controls,
                LauncherEvents* events) override;
    void SetPicture(int controlId, const Dc& picture) override;
    void SetText(int controlId, const std::string& text) override;
    std::string Text(int controlId) const override;
    bool Checked(int controlId) const override;
    void SetChecked(int controlId, bool checked) override;
    void SetVisible(int controlId, bool visible) override;
    Dc* Canvas(int controlId) override;
    // Refresh does nothing, so canvases are drawn into but never shown.
    void Refresh(int) override {}
    // Counts RepaintNow calls, letting a test check how often an immediate redraw was asked for.
    void RepaintNow() override { ++repaints; }
    void SetTimer(bool enabled, int intervalMs) override;
    void InstallKeyHook(bool installed) override { keyHookInstalled = installed; }
    void ProcessMessages() override {}
    void Run() override;
    void Quit() override { quitRequested = true; }
    void SetMaximised(bool on) override { maximised = on; }
    void SetCursorVisible(bool on) override { cursorVisible = on; }
    void SetOuterSize(int width, int height) override;
    // Returns false so callers can tell that no real window exists.
    bool HasWindow() const override { return false; }

    // What the form did, for tests.
    FormSpec form;
    std::vector<ControlSpec> controls;
    std::vector<std::string> statusHistory;
    // Keyed by control id. SetVisible writes any id it is given, even one no control has.
    std::map<int, bool> visible;
    bool timerEnabled = false;
    int timerInterval = 0;
    bool keyHookInstalled = false;
    bool quitRequested = false;
    bool maximised = false;
    bool cursorVisible = true;
    int outerWidth = 0;
    int outerHeight = 0;
    int repaints = 0;

private:
    ControlSpec* Find(int controlId);
    const ControlSpec* Find(int controlId) const;

    bool printStatus_;
    LauncherEvents* events_ = nullptr;
    // Holds one surface per control id, made the first time Canvas asks for it and kept until this
    // object is destroyed.
    std::map<int, std::unique_ptr<Surface>> canvases_;
};
