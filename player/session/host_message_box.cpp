// The host's message box service for its plug-ins (declared in the plug-in
// contract): a plug-in library shows its about box and its notices through
// it, as a Windows library calls MessageBoxA. The program exports it by name
// so that the plug-ins find it.
#include "player/session/host_message_box.h"

#include <cstdio>

#include "platform/ui/message_box.h"
#include "plugin_interface/plugin_interface.h"

namespace {

bool noticesToStandardError = false;

}  // namespace

PluginNoticesToStandardError::PluginNoticesToStandardError() : previous_(noticesToStandardError) {
    noticesToStandardError = true;
}

PluginNoticesToStandardError::~PluginNoticesToStandardError() {
    noticesToStandardError = previous_;
}

int32_t CandlewheelMessageBox(const char* text, const char* caption, int32_t style, void* owner) {
    const std::string message = text ? text : "";
    const std::string title = caption ? caption : "";
    if (noticesToStandardError) {
        // A box would stop the show in mid-run: the notice goes to the
        // terminal, and a question takes the answer that changes nothing.
        std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
        return (style & MB_YESNO) ? IDNO : IDOK;
    }
    return ShowOwnedMessage(owner, message, title, style);
}
