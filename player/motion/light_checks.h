// What the frames' light must hold: no flash fills the screen with white, the
// run fades in from black and ends in black.
#pragma once

#include <cstdint>
#include <vector>

#include "player/motion/frame_light.h"

constexpr double kMaxWhiteShare = 0.10;         // of a frame's pixels
constexpr double kBlackLuminance = 2.0;         // below: a black frame
constexpr uint32_t kFadeInMilliseconds = 1500;  // from the start
constexpr double kFadeInDrop = 2.0;             // the most the light may fall meanwhile

struct LightChecks {
    int32_t frames = 0;
    // Frames with more white than kMaxWhiteShare, and the whitest frame.
    std::vector<FrameLight> whiteFrames;
    FrameLight whitest;
    FrameLight first;
    // The last frame within the timeline (at or before its end position).
    FrameLight last;
    // During the fade in: the frame where the light fell most below the
    // brightest frame before it, and by how much.
    FrameLight deepestFall;
    double fall = 0;

    bool FirstIsBlack() const { return first.meanLuminance < kBlackLuminance; }
    bool LastIsBlack() const { return last.meanLuminance < kBlackLuminance; }
    bool FadesIn() const { return FirstIsBlack() && fall <= kFadeInDrop; }
    bool NoWhiteFlash() const { return whiteFrames.empty(); }
};

// frames: a run's frames in order (MeasureFrameLight); endPosition: the
// sequence's end.
LightChecks CheckLight(const std::vector<FrameLight>& frames, int32_t endPosition);
