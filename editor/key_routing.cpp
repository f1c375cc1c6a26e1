#include "editor/key_routing.h"

#include <FL/Enumerations.H>

namespace {

// X's ISO_Left_Tab: Shift+Tab as some keyboards send it.
constexpr int kBackTab = 0xFE20;

}  // namespace

bool IsTimelineKey(int key) {
    switch (key) {
        case FL_Left:
        case FL_Right:
        case FL_Home:
        case FL_End:
        case FL_Delete:
        case ' ':
        case '=':
        case '+':
        case '-':
        case '0':
        case FL_KP + '+':
        case FL_KP + '-':
            return true;
        default:
            return false;
    }
}

KeyTarget RouteKey(int key, int state, const KeyContext& context) {
    if (context.menuOrDialogOpen) {
        // An open menu walks back through its items on these and reaches
        // past them when the pointer has left it; it gets none of them.
        const bool back =
            key == FL_BackSpace || key == kBackTab || (key == FL_Tab && (state & FL_SHIFT) != 0);
        return back ? KeyTarget::Swallowed : KeyTarget::Toolkit;
    }
    const bool ctrl = (state & FL_CTRL) != 0;
    const bool other = (state & (FL_ALT | FL_META)) != 0;
    if (ctrl && !other && (key == 'z' || key == 'y')) return KeyTarget::Document;
    if (!ctrl && !other && context.timelineActive && IsTimelineKey(key)) return KeyTarget::Timeline;
    return KeyTarget::Toolkit;
}
