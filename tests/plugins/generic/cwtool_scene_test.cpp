// cwtool scene: what it says of a scene the writer made.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/scene/scene_writer.h"

namespace {

namespace sw = scene_writer;

// status is pclose's wait status, 0 for a clean exit; it stays -1 when popen fails.
struct ToolRun {
    std::string out;
    int status;
};

ToolRun Cwtool(const std::string& file) {
    // Standard error is discarded, so out holds standard output only.
    const std::string command = std::string(CWTOOL_PATH) + " scene " + file + " 2>/dev/null";
    ToolRun run{{}, -1};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    // Reached only after the pipe reports end of file, so all output has been read before waiting
    // for the tool.
    run.status = pclose(pipe);
    return run;
}

// Trailing newlines are skipped: for "a\nb\n\n", end is 2, start is 1 and the result is "b". Text
// of only newlines gives "". With no newline at all, start + 1 wraps to 0 and the whole text comes
// back.
std::string LastLine(const std::string& text) {
    const size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start + 1));
}

TEST(CwtoolScene, DescribesEveryPartAndEndsWithTheSummary) {
    const std::string file = testing::TempDir() + "cwtool_sample.3ds";
    // The texture it names does not exist, which the output must report.
    sw::Scene s = sw::Sample(testing::TempDir() + "cwtool_missing.bmp");
    s.meshes.push_back(sw::Torus("Ring", 10, 6, 3, 1, {0, 8, 0}, "Red"));
    sw::Save(file, sw::Write(s));
    const ToolRun run = Cwtool(file);
    ASSERT_EQ(run.status, 0) << run.out;
    // Each fragment may appear anywhere in the output.
    for (const char* line : {
             "  Front: 4 vertices, 2 faces, material Red\n",
             "  Ring: 77 vertices, 120 faces, material Red\n",
             "  Red: ambient #000000, diffuse #FF0000, specular #000000, no map\n",
             "  Camera01: position (0, -10, 0), target (0, 0, 0), roll 0, lens 50",
             "  Light01: position (0, -2, 0), colour #FFFFFF\n",
             "  camera Camera01: position track 2 keys, field of view track 1 key\n",
             "  camera target Camera01: position track 1 key\n",
             "  object Front: position track 3 keys, rotation track 2 keys\n",
             "keyframe segment: frames 0 to 100\n",
         })
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
    // The texture that does not load is named as such.
    EXPECT_NE(run.out.find("cwtool_missing.bmp (not loaded)"), std::string::npos) << run.out;
    // The sample has a camera, so the warning must be absent.
    EXPECT_EQ(run.out.find("no camera"), std::string::npos);
    // The sample's two quads of 4 vertices and 2 faces each, plus the ring's 77 vertices and 120
    // faces, give 85 and 124.
    EXPECT_EQ(LastLine(run.out),
              "meshes 3, vertices 85, faces 124, materials 2, cameras 1, lights 1, nodes 3, "
              "frames 0 to 100");
}

TEST(CwtoolScene, SaysWhenNothingWillBeDrawnOrRead) {
    sw::Scene s;
    // A single mesh, with no camera, light or material.
    s.meshes = {sw::Grid("Floor", 4, 3, 0, 2, 2)};
    s.firstFrame = 5;
    s.lastFrame = 40;
    const std::string file = testing::TempDir() + "cwtool_no_camera.3ds";
    sw::Save(file, sw::Write(s));
    const ToolRun run = Cwtool(file);
    ASSERT_EQ(run.status, 0) << run.out;
    // The newlines on both sides make this match a whole line.
    EXPECT_NE(run.out.find("\nno camera: the scene player draws nothing\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(LastLine(run.out),
              "meshes 1, vertices 20, faces 24, materials 0, cameras 0, lights 0, nodes 0, "
              "frames 5 to 40");

    // A file that does not exist must give a failing status.
    EXPECT_NE(Cwtool(testing::TempDir() + "cwtool_absent.3ds").status, 0);
    std::vector<uint8_t> cut = sw::Write(sw::Sample());
    // Halved, so reading stops partway through.
    cut.resize(cut.size() / 2);
    const std::string damaged = testing::TempDir() + "cwtool_damaged.3ds";
    sw::Save(damaged, cut);
    const ToolRun part = Cwtool(damaged);
    EXPECT_NE(part.status, 0);
    // Even on failure the last line is still a summary beginning "meshes ".
    EXPECT_EQ(LastLine(part.out).rfind("meshes ", 0), 0u) << part.out;
}

}  // namespace
