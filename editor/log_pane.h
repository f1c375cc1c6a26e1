// The log pane: every message the editor and its plug-ins show, Check's
// report and the editor's own notes, one line each.
#pragma once

#include <FL/Fl_Browser.H>

#include <string>

#include "platform/ui/message_box.h"

class LogPane : public Fl_Browser {
public:
    LogPane(int x, int y, int w, int h);
    void Add(const std::string& line);
    // The last lines, for tests.
    std::string Line(int fromEnd) const;
};

// Message boxes that also go to the log: "caption: text", and the answer of
// a question.
class LoggingMessageBoxes : public MessageBoxes {
public:
    LoggingMessageBoxes(MessageBoxes* dialogs, LogPane* log) : dialogs_(dialogs), log_(log) {}
    int Show(const std::string& text, const std::string& caption, int style) override;

private:
    MessageBoxes* dialogs_;
    LogPane* log_;
};
