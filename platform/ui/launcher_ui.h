// The launcher toolkit: one window with fixed controls, an activation event,
// a periodic timer and an application-wide key hook. The form describes its
// controls; a backend (FLTK, headless, recording) realises them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/surface/dc.h"

enum class ControlKind { Picture, Label, PaintBox, RadioButton, CheckBox, PushButton };

struct ControlSpec {
    int id;  // the form's own numbering
    ControlKind kind;
    const char* name;
    int left, top, width, height;
    std::string text;
    int tabIndex = -1;  // -1: not in the tab order
    bool enabled = true;
    bool checked = false;  // radio buttons and check boxes
    bool status = false;   // the status line: headless runs print its texts
};

struct FormSpec {
    std::string caption;
    int clientWidth = 0;
    int clientHeight = 0;
    std::string fontName;
    int fontPoints = 8;
};

class LauncherEvents {
public:
    virtual ~LauncherEvents() = default;
    virtual void OnActivate() = 0;
    virtual void OnTimer() = 0;
    virtual void OnClick(int controlId) = 0;
    // A plain key-down anywhere in the application (not a system key).
    virtual void OnKeyDown() = 0;
};

class LauncherUi {
public:
    virtual ~LauncherUi() = default;
    // Builds the window and its controls; does not show it yet.
    virtual void Create(const FormSpec& form, const std::vector<ControlSpec>& controls,
                        LauncherEvents* events) = 0;
    // Sets the picture that a Picture control shows (stretched to the control).
    virtual void SetPicture(int controlId, const Dc& picture) = 0;
    virtual void SetText(int controlId, const std::string& text) = 0;
    virtual std::string Text(int controlId) const = 0;
    virtual bool Checked(int controlId) const = 0;
    virtual void SetChecked(int controlId, bool checked) = 0;
    virtual void SetVisible(int controlId, bool visible) = 0;
    // The drawing surface of a Picture or PaintBox control, control-sized;
    // shown after Refresh.
    virtual Dc* Canvas(int controlId) = 0;
    virtual void Refresh(int controlId) = 0;
    // Redraws the window at once (while a handler is still busy).
    virtual void RepaintNow() = 0;
    virtual void SetTimer(bool enabled, int intervalMs) = 0;
    virtual void InstallKeyHook(bool installed) = 0;
    // Delivers all pending events, then returns.
    virtual void ProcessMessages() = 0;
    // Shows the window and runs the message loop until Quit.
    virtual void Run() = 0;
    virtual void Quit() = 0;
    // Window state for the display runs.
    virtual void SetMaximised(bool maximised) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    virtual void SetOuterSize(int width, int height) = 0;
    virtual bool HasWindow() const = 0;
};
