// How a picture steps from frame to frame: given its whole-pixel place on
// each shown frame, the speed, the pauses and the uneven steps, and whether
// the eye sees it stand still, glide or judder.
#pragma once

#include <cstdint>
#include <vector>

enum class MotionVerdict {
    Still,    // never moves
    Smooth,   // moves every frame by the same step, an odd other one at most every 12 frames
    Fast,     // 2 pixels a frame and more, never standing still while it moves
    Judders,  // anything else
};

const char* MotionVerdictName(MotionVerdict verdict);
// Smooth, fast or still: nothing the eye sees step.
bool MovesWell(MotionVerdict verdict);

struct StepRhythm {
    int32_t steps = 0;        // frame to frame steps looked at
    double speed = 0;         // pixels a frame over all of them
    int32_t moving = 0;       // steps from the first move to the last, both counted
    int32_t usualStep = 0;    // the commonest step while moving (pixels, along the travel)
    int32_t pauses = 0;       // steps of 0 while moving
    int32_t unevenSteps = 0;  // other steps than the usual one (pauses apart)
    MotionVerdict verdict = MotionVerdict::Still;
};

// At most one uneven step in this many moving steps is still smooth.
constexpr int32_t kFramesPerUnevenStep = 12;
// From this speed on (pixels a frame) uneven steps do not show.
constexpr double kFastSpeed = 2.0;

// places: the picture's place along its travel on consecutive frames.
StepRhythm MeasureSteps(const std::vector<int64_t>& places);
