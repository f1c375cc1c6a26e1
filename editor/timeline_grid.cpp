/*
 * Places grid lines from a tempo, a rate and a division, and answers snap, next, previous and
 * bar-and-beat queries on int32 timeline positions. The constructor derives units per beat and per
 * step once, and a zero step leaves the grid inactive. Line k always comes from ExactLine, and
 * Floor finds k by those same rounded lines, so Snap, Next and Previous agree on positions.
 */
#include "editor/timeline_grid.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

TimelineGrid::TimelineGrid(const SequenceTempo& tempo, double rate, GridDivision division)
    : tempo_(tempo), rate_(rate), division_(division) {
    // A non-positive tempo, a bad rate or an empty bar leaves beat_ and step_ at 0, so the grid
    // stays inactive and BarAndBeat never divides by zero.
    if (!(tempo.bpm > 0) || !(rate > 0) || !std::isfinite(rate) || tempo.beatsPerBar < 1) return;
    // Milliseconds per beat times units per millisecond: at 120 bpm and rate 1 this is 500 units,
    // so an Eighth step is 62.5.
    beat_ = 60000.0 / tempo.bpm * rate;
    switch (division) {
        case GridDivision::Bar:
            step_ = beat_ * tempo.beatsPerBar;
            break;
        case GridDivision::Beat:
            step_ = beat_;
            break;
        case GridDivision::Half:
            step_ = beat_ / 2;
            break;
        case GridDivision::Quarter:
            step_ = beat_ / 4;
            break;
        case GridDivision::Eighth:
            step_ = beat_ / 8;
            break;
    }
    // A grid finer than a unit cannot be told apart from no grid.
    if (!(step_ >= 1) || !std::isfinite(step_)) step_ = beat_ = 0;
}

int64_t TimelineGrid::ExactLine(int64_t k) const {
    const double at = std::floor(tempo_.firstBeat + static_cast<double>(k) * step_ + 0.5);
    return at <= -9e18 ? INT64_MIN : at >= 9e18 ? INT64_MAX : static_cast<int64_t>(at);
}

int32_t TimelineGrid::Line(int64_t k) const {
    return ClampToPosition(ExactLine(k));
}

// Reached only when the grid is active, so step_ is positive. The division gives a first guess,
// and the two loops settle on the k with ExactLine(k) <= position < ExactLine(k + 1).
int64_t TimelineGrid::Floor(int32_t position) const {
    auto k = static_cast<int64_t>(
        std::floor((static_cast<double>(position) - tempo_.firstBeat) / step_));
    // The rounded lines may stand a unit either side of the exact ones.
    while (ExactLine(k + 1) <= position) ++k;
    while (ExactLine(k) > position) --k;
    return k;
}

int32_t TimelineGrid::Snap(int32_t position) const {
    if (!Active()) return position;
    const int64_t k = Floor(position);
    const int64_t below = ExactLine(k);
    const int64_t above = ExactLine(k + 1);
    // A line past the last position is none.
    if (above > INT32_MAX) return ClampToPosition(below);
    // Ties go to the lower line: with lines at 63 and 125, position 94 is 31 from each and snaps
    // to 63.
    return ClampToPosition(position - below <= above - position ? below : above);
}

int32_t TimelineGrid::Next(int32_t position) const {
    if (!Active()) return position;
    return Line(Floor(position) + 1);
}

int32_t TimelineGrid::Previous(int32_t position) const {
    if (!Active()) return position;
    const int64_t k = Floor(position);
    // A position already on line k steps back to k - 1; otherwise line k itself lies before it.
    return Line(Line(k) == position ? k - 1 : k);
}

bool TimelineGrid::BarAndBeat(int32_t position, int64_t* bar, int32_t* beat) const {
    if (!(beat_ > 0) || position < tempo_.firstBeat) return false;
    // The 1e-9 nudge keeps a position exactly on a beat from rounding down into the previous beat.
    const auto beats = static_cast<int64_t>(
        std::floor((static_cast<double>(position) - tempo_.firstBeat) / beat_ + 1e-9));
    *bar = beats / tempo_.beatsPerBar + 1;
    *beat = static_cast<int32_t>(beats % tempo_.beatsPerBar) + 1;
    return true;
}

const char* TimelineGrid::DivisionName(GridDivision division) {
    switch (division) {
        case GridDivision::Bar:
            return "bar";
        case GridDivision::Beat:
            return "beat";
        case GridDivision::Half:
            return "1/2 beat";
        case GridDivision::Quarter:
            return "1/4 beat";
        case GridDivision::Eighth:
            return "1/8 beat";
    }
    return "";
}

std::string TimelineGrid::Describe() const {
    if (!Active()) return "grid off (no tempo)";
    char text[96];
    std::snprintf(text, sizeof text, "grid %s (%.4g units, %.4g ms)", DivisionName(division_),
                  step_, step_ / rate_);
    return text;
}
