// CWPlayer: the launcher, or with --headless (or without a display) the same
// start-up work printed to the terminal.
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/ui/fltk_launcher_ui.h"
#include "platform/ui/fltk_message_boxes.h"
#include "platform/ui/headless_launcher_ui.h"
#include "player/shell/main_form.h"

int main(int argc, char** argv) {
    bool headless = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0) headless = true;
    if (!headless) {
        const std::string problem = FltkLauncherUi::DisplayProblem();
        if (!problem.empty()) {
            std::fprintf(stderr, "No display found (%s): the start-up runs headless.\n",
                         problem.c_str());
            headless = true;
        }
    }

    std::unique_ptr<LauncherUi> ui;
    FltkMessageBoxes dialogs;
    if (headless) {
        ui = std::make_unique<HeadlessLauncherUi>(true);
    } else {
        ui = std::make_unique<FltkLauncherUi>();
        SetMessageBoxes(&dialogs);
    }
    TForm1 form(ui.get());
    form.CreateWindow();
    ui->Run();
    // The launcher was closed, or the headless start-up is done: end as Exit does.
    form.Button2Click();
    return 0;
}
