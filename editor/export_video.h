// File > Export video: the document as it stands, written as text with its
// pictures into a folder of its own and captured by CWPlayer --capture in a
// process of its own. The capture's plug-ins, pictures and music decoder are
// then its own: nothing of the editor's instances (or of the libraries'
// process-wide state) is shared with it, and the editor's window goes on.
#pragma once

#include <sys/types.h>

#include <string>

#include "player/session/text_production.h"

class VideoExport {
public:
    enum class State { Idle, Running, Done, Cancelled, Failed };

    VideoExport() = default;
    ~VideoExport();
    VideoExport(const VideoExport&) = delete;
    VideoExport& operator=(const VideoExport&) = delete;

    // Runs player --capture out [--fps --size] sequence [music]; false with
    // Message() when it cannot start. The folder is the export's own (it
    // holds the sequence and goes with the export).
    bool Start(const std::string& player, const std::string& sequence, const std::string& music,
               const std::string& out, int framesPerSecond, int width, int height);
    // Reads what the capture said; the state once it ended.
    State Poll();
    // Stops the capture after the frame being made; the file is removed.
    void Cancel();
    bool Running() const { return state_ == State::Running; }
    // 0 to 1, from the capture's progress lines.
    double Fraction() const { return fraction_; }
    // The capture's summary after Done, its error after Failed.
    const std::string& Message() const { return message_; }
    const std::string& Output() const { return out_; }
    // A folder of the export's own for what it writes before the capture.
    TemporaryFolder& Folder() { return folder_; }

private:
    void Finish(int status);

    State state_ = State::Idle;
    pid_t pid_ = -1;
    int stdout_ = -1;
    std::string errFile_;
    std::string pending_;   // a line not yet ended
    std::string lastLine_;  // the summary
    std::string out_;
    double fraction_ = 0;
    bool cancelled_ = false;
    std::string message_;
    TemporaryFolder folder_;
};
