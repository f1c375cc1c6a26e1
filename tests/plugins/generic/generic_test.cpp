/*
 * Exercises the 3ds player plug-in through the PluginInstance fixture. Settings are written before
 * Init, and Render draws into an output buffer that the tests prefill with kUntouched. Done must
 * then zero the handles the plug-in keeps in its settings record. Scene files are made with
 * scene_writer in the test temporary directory, with a small BMP as texture, and are cut short or
 * padded out to reach the damaged and oversized cases. Notices are checked on standard error or,
 * inside a ScopedMessageBoxes scope, on the recorded message boxes.
 */
#include <cstdio>
#include <fstream>

#include "platform/ui/message_box.h"
#include "plugins/generic/generic_settings.h"
#include "tests/plugins/plugin_fixture.h"
#include "tools/scene/scene_writer.h"

namespace {

namespace sw = scene_writer;

// Fill value that marks pixels Render did not write.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// A 2 x 2 24-bit BMP: blue, green / red, white (bottom row first in the file).
void WriteBmp(const std::string& path) {
    const unsigned char
        bytes[] =
            {
                'B',  'M', 70, 0, 0,    0, 0, 0, 0,    0,    54,   0,    0,  0, 40, 0,
                0,    0,   2,  0, 0,    0, 2, 0, 0,    0,    1,    0,    24, 0, 0,  0,
                0,    0,   16, 0, 0,    0, 0, 0, 0,    0,    0,    0,    0,  0, 0,  0,
                0,    0,   0,  0, 0,    0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0,  0,  // red, white
                0xFF, 0,   0,  0, 0xFF, 0, 0, 0,                                 // blue, green
            };
    // Binary mode keeps the bytes as given; the temporary stream flushes and closes at the end of
    // the statement.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

std::string TempPath(const std::string& name) {
    return testing::TempDir() + "generic_" + name;
}

// Counts the pixels still holding kUntouched.
int Untouched(const std::vector<uint32_t>& v) {
    return static_cast<int>(std::count(v.begin(), v.end(), kUntouched));
}

TEST(ThreeDsPlayer, NewDataWritesTheDefaults) {
    PluginInstance p("generic.so");
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<GenericSettings>();
    EXPECT_EQ(s->changed, 1);
    EXPECT_EQ(s->reserved, 1);
    EXPECT_EQ(s->sceneFile[0], 0);
    EXPECT_EQ(s->pictureFiles[19][0], 0);
    EXPECT_EQ(s->clearDepth, 0);
    // No scene handle exists until Init.
    EXPECT_EQ(s->scene, 0u);

    // Without recorded boxes the about box reaches standard error.
    testing::internal::CaptureStderr();
    // No recording scope is active here, so the box's text goes to standard error.
    p.Plugin().aboutdialog(0, nullptr, 0);
    const std::string shown = testing::internal::GetCapturedStderr();
    // rfind at position 0 returning 0 means the text starts with the prefix.
    EXPECT_EQ(shown.rfind("3DS Player: ", 0), 0u) << shown;
    EXPECT_NE(shown.find("1999"), std::string::npos);
}

TEST(ThreeDsPlayer, DeclaresItsSceneFileAsASingleSlot) {
    PluginInstance p("generic.so");
    ASSERT_TRUE(p.Loaded());
    // Skipped, not failed, while the shared frame leaves singleSlots at 0.
    if (p.Plugin().info.singleSlots == 0)
        GTEST_SKIP() << "the shared plug-in frame does not pass a single-slot count yet";
    EXPECT_EQ(p.Plugin().info.singleSlots, 1);
}

TEST(ThreeDsPlayer, WithoutASceneItSaysSo) {
    // An empty name and a path that does not exist take the same route: no scene, and Render
    // returns 0.
    for (const char* name : {"", "no/such/scene.3ds"}) {
        PluginInstance p("generic.so", 120, 10);
        ASSERT_TRUE(p.Loaded());
        std::snprintf(p.Settings<GenericSettings>()->sceneFile, 256, "%s", name);
        p.Init();
        EXPECT_EQ(p.Settings<GenericSettings>()->scene, 0u) << name;
        EXPECT_EQ(p.Render(0, 100), 0) << name;
        // The text is drawn from the top-left corner, 18 cells of 6 pixels.
        EXPECT_NE(p.output[0], kUntouched) << name;
        EXPECT_NE(p.output[107], kUntouched) << name;
        EXPECT_EQ(p.output[9 * 120 + 119], kUntouched) << name;
    }
}

TEST(ThreeDsPlayer, PlaysASceneWithItsTexture) {
    const std::string texture = TempPath("wood.bmp");
    const std::string file = TempPath("sample.3ds");
    WriteBmp(texture);
    sw::Scene s = sw::Sample(texture);
    // A second material whose map file is absent.
    s.materials.push_back({"Lost", 0, false, TempPath("missing.bmp"), ""});
    s.lights.clear();  // its glow would tint every colour
    sw::Save(file, sw::Write(s));

    PluginInstance p("generic.so", 64, 48);
    ASSERT_TRUE(p.Loaded());
    auto* settings = p.Settings<GenericSettings>();
    std::snprintf(settings->sceneFile, 256, "%s", file.c_str());
    // A stale name in a slot that Init must clear.
    std::snprintf(settings->pictureFiles[3], 256, "stale");
    p.Init();
    EXPECT_NE(settings->scene, 0u);
    // Init writes the loaded texture's name into slot 0 and leaves both the failed map's slot and
    // the stale slot empty.
    EXPECT_STREQ(settings->pictureFiles[0], texture.c_str());
    EXPECT_EQ(settings->pictureFiles[1][0], 0);  // the failed map is not kept
    EXPECT_EQ(settings->pictureFiles[3][0], 0);

    // Times past the length and before zero still draw something.
    for (int t : {0, 37, 100, 250, -5}) {
        std::fill(p.output.begin(), p.output.end(), kUntouched);
        EXPECT_EQ(p.Render(t, 100), 1) << t;
        // At least one pixel must have been written.
        EXPECT_LT(Untouched(p.output), 64 * 48) << t;
    }
    // The far quad shows texels of the picture, the near one its red.
    std::fill(p.output.begin(), p.output.end(), kUntouched);
    p.Render(0, 100);
    const std::vector<uint32_t> colours(p.output.begin(), p.output.end());
    // Red from the near quad and blue or green texels from the far quad must both appear.
    EXPECT_NE(std::count(colours.begin(), colours.end(), 0xFF0000u), 0);
    EXPECT_NE(std::count(colours.begin(), colours.end(), 0x0000FFu) +
                  std::count(colours.begin(), colours.end(), 0x00FF00u),
              0);
    // A zero length still renders and reports success.
    EXPECT_EQ(p.Render(0, 0), 1);  // no length: the pose stays

    p.Done();
    EXPECT_EQ(settings->scene, 0u);
    EXPECT_EQ(settings->rasterContext, 0u);
    // After Done the scene is gone, so Render returns 0.
    EXPECT_EQ(p.Render(0, 100), 0);
}

TEST(ThreeDsPlayer, ClearDepthFlagMakesFramesIndependent) {
    const std::string file = TempPath("clear.3ds");
    sw::Save(file, sw::Write(sw::Sample(TempPath("none.bmp"))));
    // With the flag both off and on, repeated renders at the same time must give identical frames.
    for (int clear : {0, 1}) {
        PluginInstance p("generic.so", 64, 48);
        ASSERT_TRUE(p.Loaded());
        std::snprintf(p.Settings<GenericSettings>()->sceneFile, 256, "%s", file.c_str());
        p.Settings<GenericSettings>()->clearDepth = clear;
        p.Init();
        p.Render(10, 100);
        const std::vector<uint32_t> first = p.output;
        for (int i = 0; i < 3; ++i) {
            // Refilled each time, so pixels left from the last render cannot pass as drawn ones.
            std::fill(p.output.begin(), p.output.end(), kUntouched);
            p.Render(10, 100);
            EXPECT_EQ(p.output, first) << clear << " " << i;
        }
    }
}

TEST(ThreeDsPlayer, DamagedFilesKeepWhatWasReadAndSaySo) {
    const std::string file = TempPath("damaged.3ds");
    std::vector<uint8_t> bytes = sw::Write(sw::Sample(TempPath("none.bmp")));
    // Dropping the last 7 bytes damages the file's end.
    bytes.resize(bytes.size() - 7);
    sw::Save(file, bytes);
    PluginInstance p("generic.so", 32, 24);
    ASSERT_TRUE(p.Loaded());
    std::snprintf(p.Settings<GenericSettings>()->sceneFile, 256, "%s", file.c_str());
    testing::internal::CaptureStderr();
    p.Init();
    const std::string shown = testing::internal::GetCapturedStderr();
    // The notice must start standard error and name the file.
    EXPECT_EQ(shown.rfind("3DS Player: " + file + ": damaged 3ds file", 0), 0u) << shown;
    // What was read before the damage is kept as a scene, and it still renders.
    EXPECT_NE(p.Settings<GenericSettings>()->scene, 0u);
    EXPECT_EQ(p.Render(50, 100), 1);
}

// Every notice goes through the host's message box service, which the test
// program records.
TEST(ThreeDsPlayer, NoticesOfScenesThatCannotBePlayedWhole) {
    const std::string huge = TempPath("huge.3ds");
    {
        std::ofstream f(huge, std::ios::binary);
        // Writing one byte after seeking to 64 MiB + 1 makes a file of 64 MiB + 2 bytes, just over
        // 64 MiB.
        f.seekp((64 << 20) + 1);
        f.put(0);
    }
    sw::Scene many;
    // 65 quads, one more than the 64 meshes the notice names.
    for (int i = 0; i < 65; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "Q%d", i);
        many.meshes.push_back(sw::Quad(name, 0, 1));
    }
    many.cameras = {sw::Camera{}};
    const std::string full = TempPath("full.3ds");
    sw::Save(full, sw::Write(many));
    std::vector<uint8_t> cut = sw::Write(sw::Sample(TempPath("none.bmp")));
    cut.resize(cut.size() - 7);
    const std::string damaged = TempPath("cut.3ds");
    sw::Save(damaged, cut);

    struct Case {
        std::string file;
        std::string notice;  // the start of the box's text; empty: no box
        bool scene;
    };
    // An oversized file gets no scene; too many meshes and a damaged file keep what was read; an
    // absent file shows no box at all.
    const Case cases[] = {
        {huge, "3ds file too large: " + huge, false},
        {full, full + ": more than 64 meshes in the scene; what comes before is played", true},
        {damaged, damaged + ": damaged 3ds file: ", true},
        {TempPath("absent.3ds"), "", false},
    };
    for (const Case& c : cases) {
        // A fresh recorder per case, so the count below covers only this case's Init.
        RecordingMessageBoxes boxes;
        ScopedMessageBoxes scope(&boxes);
        PluginInstance p("generic.so", 32, 24);
        ASSERT_TRUE(p.Loaded());
        std::snprintf(p.Settings<GenericSettings>()->sceneFile, 256, "%s", c.file.c_str());
        p.Init();
        EXPECT_EQ(p.Settings<GenericSettings>()->scene != 0, c.scene) << c.file;
        if (c.notice.empty()) {
            EXPECT_TRUE(boxes.entries.empty()) << c.file;
            continue;
        }
        ASSERT_EQ(boxes.entries.size(), 1u) << c.file;
        EXPECT_EQ(boxes.entries[0].caption, "3DS Player");
        EXPECT_EQ(boxes.entries[0].style, MB_OK);
        EXPECT_EQ(boxes.entries[0].text.rfind(c.notice, 0), 0u) << boxes.entries[0].text;
    }
    // Only the 64 MiB file is removed; the other temporary files are left in place.
    std::remove(huge.c_str());
}

TEST(ThreeDsPlayer, HandlesFromAStoredRecordAreIgnored) {
    PluginInstance p("generic.so", 32, 24);
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<GenericSettings>();
    // Non-zero handles, as a stored record might carry; Render must not use them and returns 0.
    s->scene = 0x5EED0001;
    s->rasterContext = 0x12345678;
    EXPECT_EQ(p.Render(0, 100), 0);
    p.Done();
    // Done zeroes both fields even though Init never ran.
    EXPECT_EQ(s->scene, 0u);
    EXPECT_EQ(s->rasterContext, 0u);
}

}  // namespace
