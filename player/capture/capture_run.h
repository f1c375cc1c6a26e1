// The capture run: the whole run as the launcher's Run plays it (the same
// start-up work, then the first sequence and the ones after it through the
// playback session's loop), against a virtual clock, into a video file. The
// music goes through the sound host as in a display run, into the file's
// sound track instead of a sound card. Needs no display and no sound device.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/run_tree/run_tree.h"
#include "platform/video/video_file.h"
#include "player/session/frame_stats.h"
#include "player/session/playback_session.h"

class VirtualClock;
class CaptureSoundCard;
struct Dc;

struct CaptureOptions {
    std::string path;
    // The production captured: a sequence file of any form and its music;
    // empty: the bundled ones.
    std::string sequence;
    std::string music;
    int framesPerSecond = 60;
    int width = 1280;
    int height = 960;
};

struct CaptureProgress {
    int64_t frames = 0;    // written so far
    int32_t sequence = 1;  // the one being played, from 1
    int32_t sequenceCount = 1;
    double position = 0;  // seconds into the sequence
    double length = 0;    // seconds the sequence lasts; 0 when it never ends
    double speed = 0;     // frames captured per second of wall time
};

// Where the time of a capture went, in seconds of wall time on the main
// thread (the encoder's own threads work beside it).
struct CaptureTimes {
    double startUp = 0;   // plug-ins, sequence, music library, previews
    double compose = 0;   // frames composed, with the rest of the loop
    double music = 0;     // music decoded into the ring
    VideoFileTimes file;  // scale, encode video, encode audio, write
    double finish = 0;    // the encoders' last frames and the container's index
    double total = 0;
    double processor = 0;  // processor time of every thread
};

enum class CaptureResult { Complete, Stopped, Failed };

class CaptureRun {
public:
    // The production of the run tree that programPath's program is in; the
    // session holds its first sequence, more may be added before Run.
    CaptureRun(const std::string& programPath, const CaptureOptions& options);
    ~CaptureRun();
    CaptureRun(const CaptureRun&) = delete;
    CaptureRun& operator=(const CaptureRun&) = delete;

    // Start-up work, the run, the file. Ctrl-C (SIGINT) meanwhile acts as
    // Stop; a second one ends the program at once.
    CaptureResult Run();
    // Ends the run after the frame being made; the file keeps what was
    // written. Safe from another thread.
    void Stop() { stop_ = true; }

    // After every frame.
    std::function<void(const CaptureProgress&)> onProgress;

    const std::string& Error() const { return error_; }
    int64_t Frames() const { return frames_; }
    const CaptureTimes& Times() const { return times_; }
    PlaybackSession& Session() { return *session_; }
    // The music library's name, beside the program unless a path.
    std::string soundLibraryName = run_tree::kSoundLibrary;
    // Each frame's share of the compose time, at its position.
    const FrameStats& Stats() const { return stats_; }

private:
    void Present(Dc* frame);
    void EndRun();
    void Report();

    std::string programPath_;
    CaptureOptions options_;
    std::unique_ptr<VirtualClock> clock_;
    std::unique_ptr<CaptureSoundCard> card_;
    std::unique_ptr<PlaybackSession> session_;
    std::unique_ptr<VideoFile> file_;
    std::vector<uint32_t> black_;
    std::atomic<bool> stop_{false};
    bool stopped_ = false;
    bool failed_ = false;
    int32_t sequence_ = -1;      // the sequence of the last frame
    int64_t sequenceStart_ = 0;  // its first frame
    int64_t frames_ = 0;
    std::string error_;
    CaptureTimes times_;
    FrameStats stats_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastPresent_;
    std::chrono::steady_clock::time_point lastWrite_;
};

// The command: captures with a progress line on standard output and says
// what it wrote; errors go to standard error. Returns the exit code: 0 for
// the whole run, 130 when Ctrl-C stopped it (the file then holds what was
// written), 1 when it failed (no file is left).
int CaptureCommand(const std::string& programPath, const CaptureOptions& options);
