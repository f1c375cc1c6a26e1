// The beat grid: snapping and stepping in timeline units from the tempo.
#include "editor/timeline_grid.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    const char* name;
    double bpm;
    int32_t beatsPerBar;
    int32_t firstBeat;
    double rate;
    GridDivision division;
    int32_t position;
    int32_t snapped;
    int32_t next;
    int32_t previous;
};

TEST(TimelineGrid, SnapsAndStepsInTimelineUnits) {
    const std::vector<Case> cases = {
        // 125 BPM at 0.125 units a millisecond: 60 units a beat, 240 a bar.
        {"beat, below the middle", 125, 4, 0, 0.125, GridDivision::Beat, 89, 60, 120, 60},
        {"beat, past the middle", 125, 4, 0, 0.125, GridDivision::Beat, 91, 120, 120, 60},
        {"beat, the middle goes down", 125, 4, 0, 0.125, GridDivision::Beat, 90, 60, 120, 60},
        {"beat, on a line", 125, 4, 0, 0.125, GridDivision::Beat, 120, 120, 180, 60},
        {"bar", 125, 4, 0, 0.125, GridDivision::Bar, 3295, 3360, 3360, 3120},
        {"bar of three", 125, 3, 0, 0.125, GridDivision::Bar, 200, 180, 360, 180},
        {"quarter beat", 125, 4, 0, 0.125, GridDivision::Quarter, 22, 15, 30, 15},
        {"first beat later", 125, 4, 25, 0.125, GridDivision::Beat, 80, 85, 85, 25},
        {"before the first beat", 125, 4, 25, 0.125, GridDivision::Beat, 0, 25, 25, -35},
        // 120 BPM at 0.0625: 31.25 units a beat, lines rounded: 0 31 63 94 125.
        {"fractional beat", 120, 4, 0, 0.0625, GridDivision::Beat, 62, 63, 63, 31},
        {"fractional, on a rounded line", 120, 4, 0, 0.0625, GridDivision::Beat, 94, 94, 125, 63},
        {"fractional, eighths", 120, 4, 0, 0.0625, GridDivision::Eighth, 9, 8, 12, 8},
        {"no tempo", 0, 4, 0, 0.125, GridDivision::Beat, 91, 91, 91, 91},
        {"finer than a unit", 125, 4, 0, 0.001, GridDivision::Eighth, 91, 91, 91, 91},
        {"at the top of the range", 125, 4, 0, 0.125, GridDivision::Beat, 2147483647, 2147483640,
         2147483647, 2147483640},
    };
    for (const Case& c : cases) {
        const TimelineGrid grid({c.bpm, c.beatsPerBar, c.firstBeat}, c.rate, c.division);
        EXPECT_EQ(grid.Snap(c.position), c.snapped) << c.name;
        EXPECT_EQ(grid.Next(c.position), c.next) << c.name;
        EXPECT_EQ(grid.Previous(c.position), c.previous) << c.name;
        EXPECT_TRUE(grid.OnGrid(grid.Snap(c.position))) << c.name;
    }
}

TEST(TimelineGrid, NamesBarsAndBeats) {
    const TimelineGrid grid({125, 4, 0}, 0.125, GridDivision::Beat);
    int64_t bar = 0;
    int32_t beat = 0;
    ASSERT_TRUE(grid.BarAndBeat(3295, &bar, &beat));
    EXPECT_EQ(bar, 14);  // beat 54 from 0: bar 13 from 0
    EXPECT_EQ(beat, 3);
    ASSERT_TRUE(grid.BarAndBeat(240, &bar, &beat));
    EXPECT_EQ(bar, 2);
    EXPECT_EQ(beat, 1);
    EXPECT_EQ(grid.Describe(), "grid beat (60 units, 480 ms)");
    EXPECT_FALSE(
        TimelineGrid({125, 4, 100}, 0.125, GridDivision::Beat).BarAndBeat(99, &bar, &beat));
}

}  // namespace
