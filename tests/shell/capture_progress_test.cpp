// What the capture prints while it runs and at its end.
#include "player/capture/capture_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

// Flushing first pushes out anything still buffered in the stream, and rewinding lets the whole
// output be read from its start; it is read in 256-byte chunks until fread returns 0.
std::string Printed(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char chunk[256];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) text.append(chunk, n);
    return text;
}

// Position is frames / 60 seconds, so 1800 frames is 30.0 s. Speed is fixed at 300 so the time
// left can be worked out: at 300 fps against 60, each remaining second of position takes 0.2 s.
CaptureProgress At(int64_t frames, double length, int32_t sequence = 1, int32_t count = 1) {
    CaptureProgress p;
    p.frames = frames;
    p.position = static_cast<double>(frames) / 60;
    p.length = length;
    p.sequence = sequence;
    p.sequenceCount = count;
    p.speed = 300;
    return p;
}

TEST(CaptureProgressTest, TheLineGivesPositionPercentageSpeedAndTimeLeft) {
    struct Case {
        CaptureProgress progress;
        std::string line;
    };
    const Case cases[] = {
        {At(1800, 61.4), "0:30.0 / 1:01.4   48%  1800 frames  300 fps  0:07 left"},
        {At(3687, 61.4), "1:01.5 / 1:01.4  100%  3687 frames  300 fps  0:00 left"},
        {At(60, 0), "0:01.0  60 frames  300 fps"},  // a sequence that never ends
        {At(600, 20, 2, 3), "sequence 2/3  0:10.0 / 0:20.0   50%  600 frames  300 fps  0:02 left"},
    };
    // The second argument, 60, matches the 60 frames per second that At divides by.
    for (const Case& c : cases) EXPECT_EQ(FormatProgress(c.progress, 60), c.line);
}

// The plain stream's 600 updates over a 10 s length give one line per tenth, and End adds its own,
// for 11 newlines in all. The terminal stream instead rewrites a single line, using \r and the
// erase-to-end sequence \033[K, and only End ends it with a newline.
TEST(CaptureProgressTest, PlainOutputGetsALineAtEveryTenthAndATerminalOneLineRedrawn) {
    std::FILE* plain = std::tmpfile();
    CaptureProgressLine lines(plain, false, 60);
    for (int64_t n = 1; n <= 600; ++n) lines.Update(At(n, 10));
    lines.End();
    const std::string text = Printed(plain);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("0:10.0 / 0:10.0  100%  600 frames"), std::string::npos);
    std::fclose(plain);

    std::FILE* terminal = std::tmpfile();
    CaptureProgressLine line(terminal, true, 60);
    for (int64_t n = 1; n <= 600; ++n) line.Update(At(n, 10));
    line.End();
    const std::string drawn = Printed(terminal);
    // Even the first draw starts with \r, so the line always begins at column 0.
    EXPECT_EQ(drawn.front(), '\r');
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\n'), 1);
    EXPECT_NE(drawn.find("\r0:10.0 / 0:10.0  100%  600 frames  300 fps  0:00 left\033[K\n"),
              std::string::npos);
    std::fclose(terminal);
}

// 3687 frames at 60 fps is 61.45 s, shown as 1:01.5; over a total of 10 s that is 6.1 x real time.
// The options are left at their defaults apart from the path, and the summary reports them as 60
// fps and 1280 x 960. A stopped capture states only what the file holds, with no timing: 600
// frames is 0:10.0.
TEST(CaptureProgressTest, TheSummarySaysWhatTheFileHolds) {
    CaptureOptions options;
    options.path = "out.mp4";
    CaptureTimes times;
    times.total = 10;
    EXPECT_EQ(CaptureSummary(options, 3687, times, false),
              "Wrote out.mp4: 1:01.5 (3687 frames at 60 fps, 1280 x 960) in 10.0 s, 6.1 x real "
              "time.");
    EXPECT_EQ(CaptureSummary(options, 600, times, true),
              "Stopped: out.mp4 holds the first 0:10.0 (600 frames at 60 fps, 1280 x 960).");
}

}  // namespace
