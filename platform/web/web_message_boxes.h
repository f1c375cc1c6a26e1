// Message boxes on a web page: the text goes to the browser's console and to
// the page's list of notices (Module.cwNotices), which the page shows in
// words. A question answers No.
#pragma once

#include "platform/ui/message_box.h"

class WebMessageBoxes : public MessageBoxes {
public:
    int Show(const std::string& text, const std::string& caption, int style) override;
};
