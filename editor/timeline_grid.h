// The beat grid of a sequence: lines every bar, beat or part of a beat from
// the sequence's tempo, in timeline units (the rate is units per millisecond
// and a beat lasts 60000 / bpm milliseconds). Line k stands at the first beat
// plus k steps, rounded to the nearest unit, so snapping and stepping agree
// on the same positions even where a step is not a whole number of units.
#pragma once

#include <cstdint>
#include <string>

#include "player/sequence/sequence.h"

// How fine the grid is: a bar, a beat, or a beat divided by 2, 4 or 8.
enum class GridDivision { Bar, Beat, Half, Quarter, Eighth };

class TimelineGrid {
public:
    TimelineGrid(const SequenceTempo& tempo, double rate, GridDivision division);

    // False without a tempo: nothing snaps.
    bool Active() const { return step_ > 0; }
    // The step in timeline units (not always whole).
    double StepUnits() const { return step_; }
    // The grid line nearest to position (position itself when inactive).
    int32_t Snap(int32_t position) const;
    // The first line after position, the last line before it.
    int32_t Next(int32_t position) const;
    int32_t Previous(int32_t position) const;
    // The position of line k, clamped to the position range.
    int32_t Line(int64_t k) const;
    // Whether position is a grid line.
    bool OnGrid(int32_t position) const { return !Active() || Snap(position) == position; }
    // "bar", "beat", "1/2 beat", ...; with the step in milliseconds.
    std::string Describe() const;
    // Bar and beat (both from 1) of a position, and the beat's place in the
    // bar as a fraction of a beat; false before the first beat or without a
    // tempo.
    bool BarAndBeat(int32_t position, int64_t* bar, int32_t* beat) const;

    static const char* DivisionName(GridDivision division);

private:
    // The line at or below position (by the rounded lines).
    int64_t Floor(int32_t position) const;
    int64_t ExactLine(int64_t k) const;

    SequenceTempo tempo_;
    double beat_ = 0;  // units per beat
    double step_ = 0;  // units per grid step
    double rate_ = 0;
    GridDivision division_;
};
