/*
 * Reports each message box as a notice through the page's script and answers at once, without
 * waiting for the user.
 */
#include "platform/web/web_message_boxes.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, CwNotice, (const char* caption, const char* text), {
    var notice = UTF8ToString(caption) + ": " + UTF8ToString(text);
    console.error(notice);
    (Module.cwNotices = Module.cwNotices || []).push(notice);
    if (Module.cwOnNotice) Module.cwOnNotice(notice);
});
// clang-format on

int WebMessageBoxes::Show(const std::string& text, const std::string& caption, int style) {
    CwNotice(caption.c_str(), text.c_str());
    // A yes/no question returns IDNO, and every other style returns IDOK.
    return (style & MB_YESNO) ? IDNO : IDOK;
}
