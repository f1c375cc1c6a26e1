/*
 * Runs the player as a child process that captures a video, and follows it without blocking. Start
 * spawns it with its standard output on a non-blocking pipe and its standard error in a file in
 * the export's folder. Poll reads the progress lines and reaps the process, and Finish turns the
 * exit status into a final state and message. Cancel sends SIGINT once; the Poll that then finds
 * the process ended removes what it wrote. Start is refused while a capture runs.
 */
#include "editor/export_video.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

// A capture still running when the export goes is interrupted and waited for, so the child is
// reaped and its output removed.
VideoExport::~VideoExport() {
    if (state_ == State::Running) {
        Cancel();
        int status = 0;
        waitpid(pid_, &status, 0);
        Finish(status);
    }
}

bool VideoExport::Start(const std::string& player, const std::string& sequence,
                        const std::string& music, const std::string& out, int framesPerSecond,
                        int width, int height) {
    if (state_ == State::Running) return false;
    out_ = out;
    fraction_ = 0;
    cancelled_ = false;
    pending_.clear();
    lastLine_.clear();
    message_.clear();
    const fs::path folder = folder_.Make();
    if (folder.empty()) {
        message_ = "cannot make a temporary folder";
        state_ = State::Failed;
        return false;
    }
    errFile_ = (folder / "capture.err").string();
    std::vector<std::string> args = {player,
                                     "--capture",
                                     out,
                                     "--fps",
                                     std::to_string(framesPerSecond),
                                     "--size",
                                     std::to_string(width) + "x" + std::to_string(height),
                                     sequence};
    if (!music.empty()) args.push_back(music);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must outlive the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    // O_CLOEXEC keeps both ends out of the child except the write end duplicated onto its stdout.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        message_ = "cannot start the capture";
        state_ = State::Failed;
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int failed = posix_spawn(&pid_, player.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its copy of the write end so that the pipe reads end-of-file once the
    // child has exited.
    close(pipeEnds[1]);
    if (failed) {
        close(pipeEnds[0]);
        message_ = "cannot start " + player;
        state_ = State::Failed;
        return false;
    }
    stdout_ = pipeEnds[0];
    // Non-blocking, so Poll drains what is there and goes back to the event loop.
    fcntl(stdout_, F_SETFL, fcntl(stdout_, F_GETFL) | O_NONBLOCK);
    state_ = State::Running;
    return true;
}

VideoExport::State VideoExport::Poll() {
    if (state_ != State::Running) return state_;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(stdout_, buffer, sizeof buffer);
        if (n <= 0) break;
        pending_.append(buffer, static_cast<size_t>(n));
        for (size_t cut; (cut = pending_.find('\n')) != std::string::npos;) {
            const std::string line = pending_.substr(0, cut);
            pending_.erase(0, cut + 1);
            if (line.empty()) continue;
            if (line.rfind("Wrote ", 0) == 0 || line.rfind("Stopped: ", 0) == 0) lastLine_ = line;
            // "0:12.0 / 2:49.0   7%  720 frames ..."
            const size_t percent = line.find('%');
            if (percent != std::string::npos && percent >= 3) {
                // The three characters before the percent sign hold the number: in "  7%" they are
                // "  7", which atoi reads as 7, giving 0.07; "100%" gives 1.
                const int value = std::atoi(line.substr(percent - 3, 3).c_str());
                fraction_ = value / 100.0;
            }
        }
    }
    int status = 0;
    // WNOHANG: a child is reaped only if it has already ended; the loop above has read what it
    // wrote up to now.
    if (waitpid(pid_, &status, WNOHANG) == pid_) Finish(status);
    return state_;
}

void VideoExport::Cancel() {
    if (state_ != State::Running || cancelled_) return;
    cancelled_ = true;
    kill(pid_, SIGINT);
}

void VideoExport::Finish(int status) {
    close(stdout_);
    stdout_ = -1;
    // A child ended by a signal gets 128 plus the signal number, as shells report it.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::error_code error;
    if (cancelled_) {
        // What was written goes: the user did not want it.
        fs::remove(out_, error);
        fs::remove(out_ + ".part", error);
        message_ = "cancelled";
        state_ = State::Cancelled;
        return;
    }
    if (code == 0) {
        fraction_ = 1;
        message_ = lastLine_;  // the summary, which names the file
        state_ = State::Done;
        return;
    }
    // The last non-empty line of standard error becomes the message, or else the exit code.
    std::ifstream err(errFile_);
    std::string line, last;
    while (std::getline(err, line))
        if (!line.empty()) last = line;
    message_ = last.empty() ? "the capture ended with status " + std::to_string(code) : last;
    state_ = State::Failed;
}
