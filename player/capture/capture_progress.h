// What a capture tells the user: a progress line (position, percentage,
// speed, time left) redrawn in place on a terminal, or a plain line at every
// tenth of a sequence when the output is not one; and the closing summary.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "player/capture/capture_run.h"

// "m:ss.s"
std::string FormatDuration(double seconds);
// One progress line, without line end.
std::string FormatProgress(const CaptureProgress& progress, int framesPerSecond);

class CaptureProgressLine {
public:
    CaptureProgressLine(std::FILE* out, bool terminal, int framesPerSecond);
    void Update(const CaptureProgress& progress);
    // Ends a terminal's line with the last state.
    void End();

private:
    std::FILE* out_;
    bool terminal_;
    int framesPerSecond_;
    CaptureProgress last_;
    bool pending_ = false;  // last_ not shown yet
    int32_t shownSequence_ = 0;
    int64_t shownStep_ = -1;
    std::chrono::steady_clock::time_point shownAt_;
};

std::string CaptureSummary(const CaptureOptions& options, int64_t frames, const CaptureTimes& times,
                           bool stopped);
std::string CaptureTimeSplit(const CaptureTimes& times);
// The frames' compose times against a 60 Hz display's refresh.
std::string CaptureFrameTimes(const FrameStats& stats);
