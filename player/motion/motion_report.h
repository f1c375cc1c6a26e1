// The moving pictures of a sequence as a display shows them: every Scrolling
// Picture effect and every keyframe segment of every drawn sprite, with the
// rhythm of its steps over the frames it is on screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/frame_facts.h"
#include "player/motion/step_rhythm.h"

class TSequence;

struct MotionFinding {
    int32_t track = 0;  // from 1
    int32_t start = 0;  // the effect's range
    int32_t end = 0;
    std::string plugin;
    // Sprites: the sprite (from 1) and the segment between its keys
    // fromKey and fromKey + 1 (from 0), at these percents of the effect.
    int32_t sprite = 0;
    int32_t fromKey = 0;
    int32_t fromPercent = 0;
    int32_t toPercent = 0;
    // What was followed: "x" or "y" for a scroll, "x2" (corner 2's x) and so
    // on for a sprite: the corner coordinate that travels furthest.
    std::string axis;
    int32_t firstFrame = 0;  // display frames looked at (from the run's start)
    int32_t lastFrame = 0;
    StepRhythm rhythm;
};

struct MotionOptions {
    int refreshRate = 60;
    int32_t width = kFrameWidth;
    int32_t height = kFrameHeight;
};

// Every scroll effect and sprite segment of the sequence's enabled effects,
// track by track; still ones too. A sprite is followed over the frames where
// some of it lies on the output.
std::vector<MotionFinding> AnalyseMotion(const TSequence& sequence,
                                         const MotionOptions& options = {});
