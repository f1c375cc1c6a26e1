// How the frames of a run went: every frame's time and where it stood, and
// the figures a run reports (frames shown, the median, 99th percentile and
// worst frame time, the frames later than a refresh, where the worst were).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class FrameStats {
public:
    struct Frame {
        double milliseconds = 0;
        int32_t sequence = 0;  // from 0
        int32_t position = 0;
    };
    struct Summary {
        int64_t frames = 0;  // shown (or composed)
        int64_t timed = 0;   // frames with a time
        double median = 0;
        double percentile99 = 0;
        double worst = 0;
        int64_t late = 0;                // times over lateAfter
        std::vector<Frame> worstFrames;  // slowest first
    };

    // A frame that took milliseconds.
    void Add(double milliseconds, int32_t sequence, int32_t position);
    // A frame shown at `at`: its time is the time since the frame before it
    // was shown (the first one only starts the count).
    void Shown(std::chrono::steady_clock::time_point at, int32_t sequence, int32_t position);
    // The frames so far; times over lateAfterMs count as late; the `worst`
    // slowest frames are listed.
    Summary Summarise(double lateAfterMs, size_t worst = 5) const;
    int64_t Frames() const { return frames_; }
    void Clear();

    // The display's refreshes per second during the run (0: not known).
    int refreshRate = 0;

private:
    std::vector<Frame> times_;
    int64_t frames_ = 0;
    bool haveShown_ = false;
    std::chrono::steady_clock::time_point lastShown_;
};

// "Frame times: 1690 frames shown, median 16.7 ms, 99th percentile 17.2 ms,
// worst 33.4 ms; 2 later than a refresh (over 25.0 ms); slowest at position
// 210 (33.4 ms), ..." with what the frames were (shown, composed) and what
// late means given by the caller.
std::string FrameStatsReport(const FrameStats::Summary& summary, const char* done,
                             const std::string& lateMeaning);
