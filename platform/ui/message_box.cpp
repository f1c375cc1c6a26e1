/*
 * Sends every message box through one process-wide backend pointer, and falls back to a headless
 * instance while none is installed. ScopedMessageBoxes saves and restores that pointer, so nested
 * scopes unwind in reverse order. ShowOwnedMessage sets a global owner only for the length of one
 * Show call, so a backend can read it through MessageOwner.
 */
#include "platform/ui/message_box.h"

#include <cstdio>

namespace {

HeadlessMessageBoxes headlessBoxes;
MessageBoxes* currentBoxes = nullptr;

bool IsQuestion(int style) {
    // The low four bits hold the button set. For example, MB_YESNO | MB_ICONQUESTION is 36, and 36
    // & 0x0F is 4, which is MB_YESNO, so it counts as a question.
    return (style & 0x0F) == MB_YESNO || (style & 0x0F) == MB_YESNOCANCEL;
}

bool OffersCancel(int style) {
    return (style & 0x0F) == MB_YESNOCANCEL;
}

}  // namespace

int HeadlessMessageBoxes::Show(const std::string& text, const std::string& caption, int style) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    // Cancel is checked first because a Yes/No/Cancel box also counts as a question.
    if (OffersCancel(style)) return IDCANCEL;
    return IsQuestion(style) ? IDNO : IDOK;
}

int RecordingMessageBoxes::Show(const std::string& text, const std::string& caption, int style) {
    entries.push_back({text, caption, style, MessageOwner()});
    // IDYES passes through even when Cancel is offered. Boxes that aren't questions always get
    // IDOK.
    if (OffersCancel(style) && answer == IDNO) return IDCANCEL;
    return IsQuestion(style) ? answer : IDOK;
}

void SetMessageBoxes(MessageBoxes* boxes) {
    currentBoxes = boxes;
}

MessageBoxes& CurrentMessageBoxes() {
    return currentBoxes ? *currentBoxes : headlessBoxes;
}

ScopedMessageBoxes::ScopedMessageBoxes(MessageBoxes* boxes) : previous_(currentBoxes) {
    currentBoxes = boxes;
}

ScopedMessageBoxes::~ScopedMessageBoxes() {
    currentBoxes = previous_;
}

const char* ApplicationTitle() {
    return "Mirador 77";
}

namespace {
const void* currentOwner = nullptr;
}  // namespace

int ShowMessage(const std::string& text, const std::string& caption, int style) {
    return CurrentMessageBoxes().Show(text, caption, style);
}

int ShowOwnedMessage(const void* owner, const std::string& text, const std::string& caption,
                     int style) {
    // Saving the previous owner lets a box shown during another owned box restore the outer owner
    // afterwards.
    const void* previous = currentOwner;
    currentOwner = owner;
    const int answer = CurrentMessageBoxes().Show(text, caption, style);
    currentOwner = previous;
    return answer;
}

const void* MessageOwner() {
    return currentOwner;
}

void ShowNotice(const std::string& text) {
    ShowMessage(text, ApplicationTitle(), MB_OK);
}
