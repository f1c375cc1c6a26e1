/*
 * A browser that shows log lines as they are and scrolls to the newest, and a MessageBoxes wrapper
 * that logs every message and, for yes/no questions, the answer before returning it.
 */
#include "editor/log_pane.h"

LogPane::LogPane(int x, int y, int w, int h) : Fl_Browser(x, y, w, h) {
    format_char(0);  // lines are shown as they are
    textsize(12);
    textfont(FL_COURIER);
}

void LogPane::Add(const std::string& line) {
    // One browser line per text line.
    size_t from = 0;
    // The test is <=, so a trailing newline adds an empty last line, and an empty text adds one
    // empty line.
    while (from <= line.size()) {
        const size_t cut = line.find('\n', from);
        add(line.substr(from, cut == std::string::npos ? std::string::npos : cut - from).c_str());
        if (cut == std::string::npos) break;
        from = cut + 1;
    }
    bottomline(size());
}

std::string LogPane::Line(int fromEnd) const {
    const int n = size() - fromEnd;
    if (n < 1) return std::string();
    const char* text = Fl_Browser::text(n);
    return text ? text : "";
}

int LoggingMessageBoxes::Show(const std::string& text, const std::string& caption, int style) {
    if (log_) log_->Add(caption + ": " + text);
    // Without dialogs the answer is IDOK.
    const int answer = dialogs_ ? dialogs_->Show(text, caption, style) : IDOK;
    if (log_ && ((style & 0x0F) == MB_YESNO || (style & 0x0F) == MB_YESNOCANCEL))
        log_->Add(answer == IDYES ? "  -> Yes" : answer == IDNO ? "  -> No" : "  -> Cancel");
    return answer;
}
