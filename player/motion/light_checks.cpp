#include "player/motion/light_checks.h"

// Reduces a run's measured frames to LightChecks in one pass; first and last both start at the
// front frame, so last stays the front frame when no frame lies within endPosition.
LightChecks CheckLight(const std::vector<FrameLight>& frames, int32_t endPosition) {
    LightChecks checks;
    checks.frames = static_cast<int32_t>(frames.size());
    if (frames.empty()) return checks;
    checks.first = frames.front();
    checks.last = frames.front();
    double brightest = frames.front().meanLuminance;
    for (const FrameLight& frame : frames) {
        if (frame.whiteShare > kMaxWhiteShare) checks.whiteFrames.push_back(frame);
        if (frame.whiteShare > checks.whitest.whiteShare) checks.whitest = frame;
        if (frame.position <= endPosition) checks.last = frame;
        // Only frames in the first kFadeInMilliseconds count: from a front frame at 40, a frame at
        // 35 sets fall to 5 and a later one at 31 raises it to 9.
        if (frame.milliseconds <= kFadeInMilliseconds) {
            if (brightest - frame.meanLuminance > checks.fall) {
                checks.fall = brightest - frame.meanLuminance;
                checks.deepestFall = frame;
            }
            if (frame.meanLuminance > brightest) brightest = frame.meanLuminance;
        }
    }
    return checks;
}
