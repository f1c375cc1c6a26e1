/*
 * Drives the static background plug-in through PluginInstance: its defaults, its about box,
 * filling the surface with its colour, scaling a picture over the surface, and how Init and Done
 * treat the picture handle kept in the settings record. Each test loads its own instance, edits
 * the record through Settings, then calls Init, Render and Done in that order. Render returning 1
 * and result.word[0] reading 0 are checked again and again.
 */
#include <algorithm>
#include <fstream>

#include "platform/ui/message_box.h"
#include "plugins/static/static_settings.h"
#include "tests/plugins/plugin_fixture.h"

namespace {

// Also true for an empty vector, so on a zero-sized surface this check proves nothing.
bool AllPixels(const std::vector<uint32_t>& v, uint32_t value) {
    return std::all_of(v.begin(), v.end(), [&](uint32_t p) { return p == value; });
}

// A 2 x 1 24-bit BMP: blue pixel, then white.
void WriteTinyBmp(const std::string& path) {
    const unsigned char bytes[] = {
        'B',  'M', 62, 0,    0,    0,    0, 0, 0, 0, 54, 0, 0, 0,  // file header
        40,   0,   0,  0,    2,    0,    0, 0, 1, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,
        8,    0,   0,  0,    0,    0,    0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,  // info header
        0xFF, 0,   0,  0xFF, 0xFF, 0xFF, 0, 0,  // one row, padded
    };
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the plug-in loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

TEST(StaticBackground, NewDataWritesTheDefaults) {
    PluginInstance p("static.so");
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<StaticSettings>();
    EXPECT_EQ(s->changed, 1);
    EXPECT_EQ(s->reserved, 1);
    EXPECT_EQ(s->color, 255);
    EXPECT_EQ(s->usePicture, 0);
}

TEST(StaticBackground, AboutBoxGoesThroughThePlayersMessageBoxes) {
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    PluginInstance p("static.so");
    ASSERT_TRUE(p.Loaded());
    // The recorder set up by scope takes the box instead of a window; exactly one entry with the
    // plug-in's caption and MB_OK is expected, and the call must return IDOK.
    EXPECT_EQ(p.Plugin().aboutdialog(0, nullptr, 0), IDOK);
    ASSERT_EQ(boxes.entries.size(), 1u);
    EXPECT_EQ(boxes.entries[0].caption, "Static Background");
    EXPECT_EQ(boxes.entries[0].style, MB_OK);
}

TEST(StaticBackground, FillsWithItsColour) {
    PluginInstance p("static.so");
    ASSERT_TRUE(p.Loaded());
    p.Init();
    // Seeded with 77 so the check below shows that Render itself clears the word.
    p.result.word[0] = 77;
    EXPECT_EQ(p.Render(0, 100), 1);
    EXPECT_TRUE(AllPixels(p.output, 0xFF0000));  // the default: pure red
    EXPECT_EQ(p.result.word[0], 0);
    // The colour changes without a new Init, and the next Render uses it. The expected output has
    // the first and third bytes swapped: 0x123456 is drawn as 0x563412, just as the default 255 is
    // drawn as 0xFF0000.
    p.Settings<StaticSettings>()->color = 0x123456;
    p.Render(50, 100);
    EXPECT_TRUE(AllPixels(p.output, 0x563412));
}

TEST(StaticBackground, ShowsItsPictureScaledToTheSurface) {
    const std::string file = testing::TempDir() + "static_tiny.bmp";
    WriteTinyBmp(file);
    PluginInstance p("static.so", 4, 2);
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<StaticSettings>();
    std::strcpy(s->pictureFile, file.c_str());
    s->usePicture = 1;
    p.Init();
    EXPECT_NE(s->pixels, 0u);
    p.Render(0, 1);
    // The 2 x 1 picture is stretched to 4 x 2, so each source pixel fills a 2 x 2 block.
    EXPECT_EQ(p.output, (std::vector<uint32_t>{0xFF, 0xFF, 0xFFFFFF, 0xFFFFFF, 0xFF, 0xFF, 0xFFFFFF,
                                               0xFFFFFF}));
    p.Done();
    EXPECT_EQ(s->pixels, 0u);
    EXPECT_STREQ(s->pictureFile, file.c_str());
}

TEST(StaticBackground, MissingPictureFallsBackToTheColourAndIsDroppedAtDone) {
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    PluginInstance p("static.so");
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<StaticSettings>();
    std::strcpy(s->pictureFile, "no/such/picture.bmp");
    s->usePicture = 1;
    // Init must neither use nor free this value. The load fails, usePicture is cleared and the
    // colour is drawn instead.
    s->pixels = 0x1234;  // a stale value from a file counts as none
    p.Init();
    EXPECT_EQ(s->usePicture, 0);
    p.Render(0, 1);
    EXPECT_TRUE(AllPixels(p.output, 0xFF0000));
    EXPECT_EQ(p.result.word[0], 0);
    p.Done();
    EXPECT_EQ(s->pictureFile[0], 0);
    EXPECT_EQ(s->pixels, 0u);
}

TEST(StaticBackground, AHandleCopiedFromAnotherRecordCountsAsNone) {
    const std::string file = testing::TempDir() + "static_copied.bmp";
    WriteTinyBmp(file);
    PluginInstance a("static.so", 4, 2);
    PluginInstance b("static.so", 4, 2);
    ASSERT_TRUE(a.Loaded() && b.Loaded());
    auto* sa = a.Settings<StaticSettings>();
    std::strcpy(sa->pictureFile, file.c_str());
    sa->usePicture = 1;
    a.Init();
    // b's record arrives holding a's live handle, as a copied or hostile file would.
    std::memcpy(b.Settings<StaticSettings>(), sa, sizeof(StaticSettings));
    b.Init();
    // b's Init loads its own picture instead of keeping a's handle, and b's Done must leave a's
    // picture alone, as the Render of a below confirms.
    EXPECT_NE(b.Settings<StaticSettings>()->pixels, sa->pixels);
    b.Done();
    a.Render(0, 1);
    EXPECT_EQ(a.output[0], 0xFFu);  // a's picture is still there
}

TEST(StaticBackground, EmptySurfaceWritesNothingAndKeepsThePicture) {
    const std::string file = testing::TempDir() + "static_kept.bmp";
    WriteTinyBmp(file);
    // A zero width or a zero height each counts as an empty surface.
    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{0, 2}, std::pair{4, 0}}) {
        PluginInstance p("static.so", width, height);
        ASSERT_TRUE(p.Loaded());
        auto* s = p.Settings<StaticSettings>();
        std::strcpy(s->pictureFile, file.c_str());
        s->usePicture = 1;
        p.Init();
        EXPECT_EQ(p.Render(0, 1), 1);
        EXPECT_EQ(p.result.word[0], 0);
        p.Done();
        // The setting survives an init that had no surface to load it for.
        EXPECT_EQ(s->usePicture, 1) << width << " x " << height;
        EXPECT_STREQ(s->pictureFile, file.c_str()) << width << " x " << height;
    }
}

}  // namespace
