/*
 * Checks FrameStats and its text report. Add records a frame's duration in milliseconds, a
 * zero-based sequence index and a position. Shown derives durations from the times of successive
 * shown frames. Summarise takes a late threshold and the number of slowest frames to list, and
 * FrameStatsReport renders a summary as one sentence.
 */
#include "player/session/frame_stats.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameStats, PercentilesLateFramesAndTheSlowest) {
    FrameStats stats;
    // 1, 2, ..., 200 ms at positions 1000 + i, the slowest in sequence 1.
    for (int i = 1; i <= 200; ++i) stats.Add(i, i > 197 ? 1 : 0, 1000 + i);
    const FrameStats::Summary s = stats.Summarise(150, 3);
    EXPECT_EQ(s.frames, 200);
    // The 100th of 200 sorted values is taken, not the mean of 100 and 101.
    EXPECT_DOUBLE_EQ(s.median, 100);
    // 99% of 200 frames gives the 198th value.
    EXPECT_DOUBLE_EQ(s.percentile99, 198);
    EXPECT_DOUBLE_EQ(s.worst, 200);
    // Only frames above 150 ms are late: 151 through 200, which is 50 frames.
    EXPECT_EQ(s.late, 50);
    ASSERT_EQ(s.worstFrames.size(), 3u);
    EXPECT_EQ(s.worstFrames[0].position, 1200);
    EXPECT_EQ(s.worstFrames[2].position, 1198);
    EXPECT_EQ(FrameStatsReport(s, "frames shown", "late"),
              "Frame times: 200 frames shown, median 100.00 ms, 99th percentile 198.00 ms, worst "
              "200.00 ms; 50 late; slowest at position 1200 (200.00 ms), position 1199 (199.00 "
              "ms), position 1198 (198.00 ms).");
    // Slowest frames of several sequences say which.
    stats.Add(500, 0, 7);
    // The report numbers sequences from one: index 0 prints as sequence 1 and index 1 as sequence
    // 2.
    EXPECT_NE(FrameStatsReport(stats.Summarise(150, 2), "frames shown", "late")
                  .find("slowest at sequence 1 position 7 (500.00 ms), sequence 2 position 1200"),
              std::string::npos);
}

TEST(FrameStats, ShownFramesAreTimedFromTheFrameBefore) {
    FrameStats stats;
    EXPECT_EQ(FrameStatsReport(stats.Summarise(10), "frames shown", "late"),
              "Frame times: 0 frames shown.");
    const auto t = std::chrono::steady_clock::time_point{} + std::chrono::seconds(100);
    using std::chrono::milliseconds;
    // The first shown frame has no frame before it, so it is counted but not timed.
    stats.Shown(t, 0, 0);
    EXPECT_EQ(stats.Summarise(10).timed, 0);
    stats.Shown(t + milliseconds(16), 0, 1);
    stats.Shown(t + milliseconds(50), 0, 3);
    stats.Shown(t + milliseconds(67), 0, 4);
    // The gaps are 16, 34 and 17 ms. Their median is 17, and only 34 is over the 25 ms threshold.
    const FrameStats::Summary s = stats.Summarise(25);
    EXPECT_EQ(s.frames, 4);
    EXPECT_EQ(s.timed, 3);
    EXPECT_DOUBLE_EQ(s.median, 17);
    EXPECT_DOUBLE_EQ(s.worst, 34);
    EXPECT_EQ(s.late, 1);
    EXPECT_EQ(s.worstFrames.front().position, 3);
    stats.Clear();
    EXPECT_EQ(stats.Frames(), 0);
}

}  // namespace
