// A launcher form in a temporary installed layout, headless, with recorded
// message boxes and an exit that throws.
#pragma once

#include "platform/ui/headless_launcher_ui.h"
#include "player/shell/main_form.h"
#include "run_tree_fixture.h"

struct ProcessExit {
    int code;
};

class FormFixture : public RunTreeFixture {
protected:
    void TearDown() override {
        form.reset();
        RunTreeFixture::TearDown();
    }

    // The form, as the program entry makes it, but in the temporary tree.
    TForm1& MakeForm(const std::string& soundLibrary = FAKE_SOUND_LIBRARY) {
        form = std::make_unique<TForm1>(&ui);
        form->programPath = (root_ / "player" / "CWPlayer").string();
        form->soundLibraryName = soundLibrary;
        form->exitProcess = [](int code) { throw ProcessExit{code}; };
        form->CreateWindow();
        return *form;
    }

    HeadlessLauncherUi ui{false};
    std::unique_ptr<TForm1> form;
};
