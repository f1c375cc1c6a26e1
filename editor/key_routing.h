// Where a key pressed in the editor's window goes: to the toolkit (the
// focused widget, then the menu's shortcuts), to the document (undo and
// redo, whatever has the focus), to the timeline (when the pointer or the
// last click was there), or nowhere (keys the toolkit's open menus mishandle).
#pragma once

enum class KeyTarget { Toolkit, Document, Timeline, Swallowed };

struct KeyContext {
    bool menuOrDialogOpen = false;
    bool timelineActive = false;
};

// key and state as FLTK gives them (Fl::event_key(), Fl::event_state()).
KeyTarget RouteKey(int key, int state, const KeyContext& context);

// The keys the timeline takes.
bool IsTimelineKey(int key);
