// Modal message boxes. Every message of the system goes through Show; the
// backend decides how it reaches the user (FLTK dialog, standard error, or a
// recording for tests).
#pragma once

#include <string>
#include <vector>

enum : int {
    MB_OK = 0,
    MB_YESNOCANCEL = 3,
    MB_YESNO = 4,
    MB_ICONQUESTION = 32,
    MB_ICONEXCLAMATION = 48,
    MB_ICONINFORMATION = 64,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows text under caption with the Windows style bits; returns the button.
    virtual int Show(const std::string& text, const std::string& caption, int style) = 0;
};

// No window: "caption: text" on standard error; a question answers No
// (Cancel when it offers Cancel).
class HeadlessMessageBoxes : public MessageBoxes {
public:
    int Show(const std::string& text, const std::string& caption, int style) override;
};

// Keeps every box for tests; questions get `answer` (IDNO for Yes, No and
// Cancel turns into IDCANCEL).
class RecordingMessageBoxes : public MessageBoxes {
public:
    struct Entry {
        std::string text;
        std::string caption;
        int style;
        const void* owner = nullptr;  // the window the box belongs to, if any
        bool operator==(const Entry&) const = default;
    };
    int Show(const std::string& text, const std::string& caption, int style) override;
    std::vector<Entry> entries;
    int answer = IDNO;
};

// The backend in use; headless until one is installed. Not owned.
void SetMessageBoxes(MessageBoxes* boxes);
MessageBoxes& CurrentMessageBoxes();

// Installs a backend for the life of a scope and puts the previous one back.
class ScopedMessageBoxes {
public:
    explicit ScopedMessageBoxes(MessageBoxes* boxes);
    ~ScopedMessageBoxes();
    ScopedMessageBoxes(const ScopedMessageBoxes&) = delete;
    ScopedMessageBoxes& operator=(const ScopedMessageBoxes&) = delete;

private:
    MessageBoxes* previous_;
};

// The application's title, the caption of simple notices.
const char* ApplicationTitle();

int ShowMessage(const std::string& text, const std::string& caption, int style);
// A box that belongs to a window of the program (owner: the toolkit's window,
// as the program handed it out; null for none).
int ShowOwnedMessage(const void* owner, const std::string& text, const std::string& caption,
                     int style);
// The owner of the box being shown, or null.
const void* MessageOwner();
// A simple notice: OK, no icon, the application's title as caption.
void ShowNotice(const std::string& text);
