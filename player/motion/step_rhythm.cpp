/*
 * Judges how evenly a followed place moves across frames: MeasureSteps turns places into steps
 * along the net travel, trims still steps at either end, counts pauses, finds the usual step,
 * counts steps off it and picks a verdict, which MotionVerdictName and MovesWell read.
 */
#include "player/motion/step_rhythm.h"

#include <cstdlib>
#include <map>

const char* MotionVerdictName(MotionVerdict verdict) {
    switch (verdict) {
        case MotionVerdict::Still:
            return "still";
        case MotionVerdict::Smooth:
            return "smooth";
        case MotionVerdict::Fast:
            return "fast";
        case MotionVerdict::Judders:
            // Judders, and any value outside the enum, fall through to "judders".
            break;
    }
    return "judders";
}

bool MovesWell(MotionVerdict verdict) {
    return verdict != MotionVerdict::Judders;
}

StepRhythm MeasureSteps(const std::vector<int64_t>& places) {
    StepRhythm r;
    if (places.size() < 2) return r;
    r.steps = static_cast<int32_t>(places.size() - 1);
    const int64_t travel = places.back() - places.front();
    // Speed uses only the net travel: places 0, 10, 0 give speed 0 although the picture moved.
    r.speed = static_cast<double>(std::llabs(travel)) / r.steps;
    // Steps along the travel (a picture that comes back counts forwards).
    const int64_t direction = travel < 0 ? -1 : 1;
    std::vector<int64_t> steps(places.size() - 1);
    for (size_t i = 0; i + 1 < places.size(); ++i)
        steps[i] = (places[i + 1] - places[i]) * direction;
    size_t first = 0, last = steps.size();
    while (first < steps.size() && steps[first] == 0) ++first;
    if (first == steps.size()) return r;
    while (steps[last - 1] == 0) --last;
    r.moving = static_cast<int32_t>(last - first);
    // Places 0, 3, 6, 6, 9, 12 give steps 3, 3, 0, 3, 3: moving 5, one pause, usual step 3, so the
    // verdict is Judders.
    std::map<int64_t, int32_t> counts;
    // A step against the travel counts neither as a pause nor toward the usual step.
    for (size_t i = first; i < last; ++i) {
        if (steps[i] == 0)
            ++r.pauses;
        else if (steps[i] > 0)
            ++counts[steps[i]];
    }
    int32_t most = 0;
    // Ties go to the smaller step, since the map iterates in ascending order and only a larger
    // count replaces.
    for (const auto& [step, count] : counts) {
        if (count > most) {
            most = count;
            r.usualStep = static_cast<int32_t>(step);
        }
    }
    // A step a pixel longer stands out as much as one a pixel shorter (a
    // pause is counted as such).
    for (size_t i = first; i < last; ++i)
        if (steps[i] != 0 && std::llabs(steps[i] - r.usualStep) >= 1) ++r.unevenSteps;
    if (r.pauses == 0 && int64_t{r.unevenSteps} * kFramesPerUnevenStep <= r.moving)
        r.verdict = MotionVerdict::Smooth;
    else if (r.pauses == 0 && r.speed >= kFastSpeed)
        r.verdict = MotionVerdict::Fast;
    else
        r.verdict = MotionVerdict::Judders;
    return r;
}
