// The two display runs: exclusive full screen with a flip per frame, and a
// full-screen window that each frame is stretched over.
#include "platform/display/display_device.h"
#include "platform/ui/message_box.h"
#include "player/sequence/player.h"
#include "player/shell/main_form.h"

namespace {

constexpr const char* kDisplayCaption = "Candlewheel - Rendering Device";
constexpr int kLauncherOuterWidth = 413;
constexpr int kLauncherOuterHeight = 219;

// Each display-run failure shows its text under this caption with an exclamation icon. The run
// then returns without playing.
void DisplayFailure(const char* text) {
    ShowMessage(text, kDisplayCaption, MB_ICONEXCLAMATION);
}

}  // namespace

// Sets the mode, then tries flip chains from most to least demanding and keeps the first that is
// created. Returns false only when the mode or all three chains fail.
bool TForm1::SetDirectDrawMode(int32_t width, int32_t height, int32_t bits) {
    if (!display->SetMode(width, height, bits)) return false;
    // Two back buffers in video memory, then one, then one anywhere.
    return display->CreateFlipChain(2, true) || display->CreateFlipChain(1, true) ||
           display->CreateFlipChain(1, false);
}

void TForm1::PresentDirectDraw(Dc* frame) {
    // A lost device is restored before its back buffer is asked for. When no back DC comes, the
    // frame is skipped but the flip still happens.
    if (display->IsLost()) display->Restore();
    if (Dc* back = display->GetBackDc()) {
        // Stretches the player's whole frame over the whole mode; a 320x240 player on the 640x480
        // mode doubles each axis.
        StretchBlt(back, 0, 0, displayWidth, displayHeight, frame, 0, 0, session.player->width,
                   session.player->height);
        display->ReleaseBackDc();
    }
    display->Flip();
}

void TForm1::RunDirectDraw() {
    ui->SetMaximised(true);
    ui->SetCursorVisible(false);
    display = createDisplay ? createDisplay() : nullptr;
    if (!display || !display->Create()) {
        display.reset();
        DisplayFailure("Direct draw create failed.");
        return;
    }
    if (!display->SetExclusive()) {
        display.reset();
        DisplayFailure("Direct draw cooperative level set failed.");
        return;
    }
    // Tries the modes smallest first at 32 bits. displayWidth and displayHeight keep the mode last
    // tried, which on success is the one set.
    static constexpr int32_t kModes[3][2] = {{320, 240}, {640, 480}, {800, 600}};
    bool modeSet = false;
    for (const auto& mode : kModes) {
        displayWidth = mode[0];
        displayHeight = mode[1];
        if (SetDirectDrawMode(displayWidth, displayHeight, 32)) {
            modeSet = true;
            break;
        }
    }
    if (!modeSet) {
        display.reset();
        DisplayFailure("Set screen mode failed.");
        return;
    }
    // PlaySequence returns when the session's loop ends. display is reset before the window is
    // restored, so Present and ProcessMessages stop using it.
    PlaySequence();
    display.reset();
    ui->SetMaximised(false);
    ui->SetCursorVisible(true);
    ui->SetOuterSize(kLauncherOuterWidth, kLauncherOuterHeight);
}

void TForm1::PresentGdi(Dc* frame) {
    StretchBlt(windowDc, 0, 0, windowWidth, windowHeight, frame, 0, 0, session.player->width,
               session.player->height);
    windowDisplay->ShowWindowDc();
}

void TForm1::ShowLauncherControls(bool visible) {
    for (int control : {CheckBox1, RadioButton1, RadioButton2, RadioButton3, Button1, Button2})
        ui->SetVisible(control, visible);
}

void TForm1::RunGdiFullscreen() {
    ui->SetMaximised(true);
    ui->SetCursorVisible(false);
    windowDisplay = createDisplay ? createDisplay() : nullptr;
    int width = 0;
    int height = 0;
    // OpenWindowDc reports the size that PresentGdi stretches each frame to.
    windowDc = windowDisplay ? windowDisplay->OpenWindowDc(&width, &height) : nullptr;
    if (!windowDc) {
        windowDisplay.reset();
        DisplayFailure("Failed to get DC.");
        return;
    }
    windowWidth = width;
    windowHeight = height;
    ShowLauncherControls(false);
    PlaySequence();
    ShowLauncherControls(true);
    // The DC came from windowDisplay, so it is dropped before that device is released.
    windowDc = nullptr;
    windowDisplay.reset();
    ui->SetMaximised(false);
    ui->SetCursorVisible(true);
    ui->SetOuterSize(kLauncherOuterWidth, kLauncherOuterHeight);
    ui->RepaintNow();
}
