// The player's message boxes for its plug-ins. A plug-in library shows its
// about box and its own notices through the process's message box service,
// as a Windows library calls MessageBoxA; the program exports this function
// by name so that the plug-ins find it.
#include "platform/ui/message_box.h"

extern "C" __attribute__((visibility("default"))) int CandlewheelMessageBox(const char* text,
                                                                            const char* caption,
                                                                            int style) {
    return ShowMessage(text ? text : "", caption ? caption : "", style);
}
