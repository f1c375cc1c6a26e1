// Message boxes as modal FLTK dialogs.
#pragma once

#include "platform/ui/message_box.h"

class FltkMessageBoxes : public MessageBoxes {
public:
    int Show(const std::string& text, const std::string& caption, int style) override;
};
