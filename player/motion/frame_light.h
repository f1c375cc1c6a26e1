// How light the frames of a run are: every frame a display shows composed as
// the run composes it (one composer for the whole run, passed effects
// released), with its share of pure white pixels and its mean luminance.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/frame_facts.h"

class TSequence;

struct FrameLight {
    int32_t index = 0;  // display frame
    uint32_t milliseconds = 0;
    int32_t position = 0;
    double whiteShare = 0;     // pixels of colour 0xFFFFFF, 0 to 1
    double meanLuminance = 0;  // 0 to 255 (0.299 R + 0.587 G + 0.114 B)
};

struct FrameLightOptions {
    int refreshRate = 60;
    // Composes only every so many frames (the first and the last always);
    // effects that keep the previous frame (add on the bottom track) then
    // gather less between two frames than the run does.
    int32_t every = 1;
    int32_t width = kFrameWidth;
    int32_t height = kFrameHeight;
};

// The share of white pixels and the mean luminance of pixels 0x00RRGGBB (the
// fourth byte is not a colour).
FrameLight MeasureLight(const uint32_t* pixels, int64_t count);

// The frames of a run of the sequence, whose effects have their plug-ins
// bound; the sequence's effects are shut down afterwards. Empty when the
// composer's surfaces cannot be made or nothing plays.
std::vector<FrameLight> MeasureFrameLight(TSequence* sequence,
                                          const FrameLightOptions& options = {});
