// The host's message box service for its plug-ins (declared in the plug-in
// contract): a plug-in library shows its about box and its notices through
// it, as a Windows library calls MessageBoxA. The program exports it by name
// so that the plug-ins find it.
#include "platform/ui/message_box.h"
#include "plugin_interface/plugin_interface.h"

// The message box layer takes no owner window yet, so the owner stops here.
int32_t CandlewheelMessageBox(const char* text, const char* caption, int32_t style, void*) {
    return ShowMessage(text ? text : "", caption ? caption : "", style);
}
