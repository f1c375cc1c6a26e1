// The display runs play through the session's loop; the form gives it the
// display to present on and the events to deliver.
#include "platform/display/display_device.h"
#include "player/shell/main_form.h"

void TForm1::ProcessMessages() {
    ui->ProcessMessages();
    auto keyDown = [this]() { OnAppMessage(true, false); };
    if (display) display->PumpEvents(keyDown);
    if (windowDisplay) windowDisplay->PumpEvents(keyDown);
}

void TForm1::Present(Dc* frame) {
    if (display) {
        PresentDirectDraw(frame);
    } else if (windowDisplay) {
        PresentGdi(frame);
    }
}

void TForm1::PlaySequence() {
    ui->SetCursorVisible(false);
    if (display) display->SetCursorVisible(false);
    if (windowDisplay) windowDisplay->SetCursorVisible(false);
    DisplayDevice* shown = display ? display.get() : windowDisplay.get();
    session.refreshRate = shown ? shown->RefreshRate() : 0;
    session.Run(session.currentSequence);
}
