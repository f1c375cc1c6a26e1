// cwtool motion: a line per moving picture and a summary, for each of the
// three sequence forms, the light of the frames on request; a report that
// exits 0 whatever it finds.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "motion_fixtures.h"
#include "tools/scene/bmp_writer.h"

namespace fs = std::filesystem;

namespace {

// status stays -1 when the tool could not be started or did not exit normally; out holds stdout
// and stderr together.
struct ToolRun {
    int status = -1;
    std::string out;
};

ToolRun Cwtool(const std::string& arguments) {
    ToolRun run;
    // The shell runs the tool with stderr sent to stdout, so error text lands in out. The
    // arguments are pasted in unquoted.
    FILE* pipe = popen((std::string(CWTOOL_PATH) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    // Reads until fread returns 0, at end of output or on error.
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) run.out.append(buffer, n);
    const int status = pclose(pipe);
    // A run ended by a signal has no exit code and is reported as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The lines of text that start with prefix.
std::string LinesStarting(const std::string& text, const std::string& prefix) {
    std::string lines, line;
    std::istringstream in(text);
    // rfind from position 0 is a prefix test. Each kept line ends in a newline, so the results of
    // two runs compare as whole strings.
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) lines += line + "\n";
    return lines;
}

class CwtoolMotionTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep concurrent runs apart. remove_all clears anything an
        // earlier run left behind.
        dir_ = fs::path(testing::TempDir()) /
               ("cwtool_motion_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(CwtoolMotionTest, ReportsEveryFormAndTheLight) {
    // A scroll at 0.3 pixels a frame, a sprite at 2 stage units a percent, and
    // a white card on the second track.
    const fs::path text = dir_ / "motion.toml";
    WriteBmpFile((dir_ / "scroll.bmp").string(), 640, 240, [](int x, int) { return uint32_t(x); });
    WriteBmpFile((dir_ / "sprite.bmp").string(), 320, 240, [](int, int) { return 0x00FF00u; });
    // The scroll sits on track 1; the sprite goes on track 2, followed by a white card at
    // positions 1000 to 1019.
    std::ofstream(text) << SequenceHeader() + ScrollText(0, 2222, 2, false, true) + "[[track]]\n" +
                               SpriteText(0, 400, {{0, 160, 150}, {50, 260, 150}}) +
                               StaticText(1000, 1019, "#FFFFFF");
    const std::string plugins = " --plugins " + std::string(PLUGIN_DIR);
    const ToolRun fromText = Cwtool("motion " + text.string() + plugins);
    ASSERT_EQ(fromText.status, 0) << fromText.out;
    const std::string lines = LinesStarting(fromText.out, "track ");
    EXPECT_NE(lines.find("track 1 [0, 2222] Scrolling Picture x: 0.30 px/frame, step 1, pauses "),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("judders\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("track 2 [0, 400] Sprites sprite 1 keys 0-1 (0%-50%) x0: 2.08 px/frame"),
              std::string::npos)
        << lines;
    EXPECT_NE(fromText.out.find("motion: 2 moving (1 smooth, 0 fast, 1 judder), 0 still"),
              std::string::npos)
        << fromText.out;
    EXPECT_NE(fromText.out.find("plug-ins: panorama sprites static; missing: dots generic"),
              std::string::npos)
        << fromText.out;
    EXPECT_NE(fromText.out.find("blend modes: 0; missing: 1 2 3 4"), std::string::npos)
        << fromText.out;

    // The same lines from the plain and the compiled file.
    for (const char* form : {"motion.cws", "motion.cwk"}) {
        const ToolRun build =
            Cwtool("build " + text.string() + " " + (dir_ / form).string() + plugins);
        ASSERT_EQ(build.status, 0) << build.out;
        const ToolRun run = Cwtool("motion " + (dir_ / form).string() + plugins);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(LinesStarting(run.out, "track "), lines) << form;
    }

    // The light: the white card's frames, every frame written to the CSV.
    const fs::path csv = dir_ / "frames.csv";
    const ToolRun light =
        Cwtool("motion " + text.string() + plugins + " --frames --csv " + csv.string());
    ASSERT_EQ(light.status, 0) << light.out;
    // At 2.083 units a 60 Hz frame, position 1000 is reached at 8000 ms, which is frame 480. The
    // card's last position, 1019, leaves frames 480 to 489, the last at position 1018.
    EXPECT_NE(light.out.find("white: frames 480-489 (positions 1000-1018): up to 100.0% white"),
              std::string::npos)
        << light.out;
    EXPECT_NE(light.out.find("light: 10 frames over 10% white; starts not black"),
              std::string::npos)
        << light.out;
    std::ifstream in(csv);
    int rows = 0;
    for (std::string row; std::getline(in, row);) ++rows;
    // 2222 / 2.083 is about 1066.6, so the first frame at or past the end is frame 1067. Frames 0
    // to 1067 make 1068 rows, plus the header.
    EXPECT_EQ(rows, 1 + 1068) << "a header and every frame up to position 2222";
}

TEST_F(CwtoolMotionTest, UsageAndFailures) {
    // With no arguments the tool prints its usage.
    EXPECT_NE(Cwtool("").out.find("cwtool motion SEQUENCE [--plugins DIR] [--frames]"),
              std::string::npos);
    // Usage errors (a missing sequence, --every 0) exit with 2; a sequence file that cannot be
    // read exits with 1.
    EXPECT_EQ(Cwtool("motion").status, 2);
    EXPECT_EQ(Cwtool("motion a.toml --every 0").status, 2);
    EXPECT_EQ(Cwtool("motion " + (dir_ / "none.cwk").string()).status, 1);
}

}  // namespace
