/*
 * Tests the panorama plug-in, which shows a surface-sized window of a picture and moves it from
 * one end of the picture to the other as the position runs from zero to the length. In the scroll
 * direction the picture is stretched to factor times the surface, for example 8 columns for a
 * 4-column surface at the default factor 2. That leaves a range of picture minus surface to
 * travel: the offset is trunc(range × position/length) forward and trunc(range × (length −
 * position)/length) backward. Init loads the picture into a handle kept in the settings record,
 * Render draws through it and Done releases it. Numbered pixels let each test read the picture
 * column and row back from the output.
 */
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "plugins/panorama/panorama_settings.h"
#include "tests/plugins/plugin_fixture.h"
#include "tests/plugins/test_pictures.h"

namespace {

// A picture whose pixels name their own column and row.
std::string WriteNumberedBmp(const std::string& name, int width, int height) {
    // Bit 16 keeps every pixel non-zero. The column sits in the low byte and the row in the next
    // byte, which holds for pictures up to 256 wide and tall.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(0x010000u | (y << 8) | x);
    return WriteBmp(name, width, height, pixels);
}

// The 4 x 2 window of a numbered picture starting at column x0, row y0.
std::vector<uint32_t> Window(int x0, int y0) {
    // The expected output of the 4 × 2 test surface: picture column x0 + x and row y0 + y, encoded
    // as in WriteNumberedBmp.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) pixels.push_back(0x010000u | ((y0 + y) << 8) | (x0 + x));
    return pixels;
}

// Checks the record newdata fills in: forward, factor 2, no picture name and no handle.
TEST(Panorama, NewDataWritesTheDefaults) {
    PluginInstance p("panorama.so");
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<PanoramaSettings>();
    EXPECT_EQ(s->changed, 1);
    EXPECT_EQ(s->reserved, 1);
    EXPECT_EQ(s->pictureFile[0], 0);
    EXPECT_EQ(s->vertical, 0);
    EXPECT_EQ(s->forward, 1);
    EXPECT_EQ(s->factor, 2);
    EXPECT_EQ(s->pixels, 0u);
}

TEST(Panorama, ScrollsHorizontallyAcrossThePicture) {
    // An 8 × 2 picture on a 4 × 2 surface at factor 2 leaves a range of 4 columns.
    const std::string file = WriteNumberedBmp("panorama_8x2.bmp", 8, 2);
    struct Case {
        int32_t forward, position, length, column;
    };
    // Forward, column = trunc(4 × position/length), so 74/100 gives 2.96 and column 2; backward
    // counts down from column 4, so 25/100 gives 3. With a zero length, position 0 is the start
    // and a later position is the end.
    const Case cases[] = {
        {1, 0, 100, 0},
        {1, 100, 100, 4},
        {1, 50, 100, 2},
        {1, 25, 100, 1},
        {1, 74, 100, 2},  // 2.96 truncates
        {0, 0, 100, 4},
        {0, 100, 100, 0},
        {0, 25, 100, 3},
        // Positions outside the effect stand at its ends.
        {1, 150, 100, 4},
        {1, -10, 100, 0},
        {1, 0, 0, 0},
        {1, 5, 0, 4},
        {0, 150, 100, 0},
        {0, 0, 0, 4},
    };
    PluginInstance p("panorama.so", 4, 2);
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<PanoramaSettings>();
    std::strcpy(s->pictureFile, file.c_str());
    p.Init();
    // Init replaced the empty handle with the loaded picture.
    EXPECT_NE(s->pixels, 0u);
    for (const Case& c : cases) {
        // The direction is read on each Render, so one Init serves both directions.
        s->forward = c.forward;
        EXPECT_EQ(p.Render(c.position, c.length), 1);
        EXPECT_EQ(p.output, Window(c.column, 0))
            << "forward " << c.forward << " at " << c.position << "/" << c.length;
    }
}

// The offset is trunc(range x t) with the exact product of the single-precision
// t: 320 x 0.7f is 223.99999 (single precision rounds it to 224).
TEST(Panorama, OffsetIsTheExactProductTruncated) {
    std::vector<uint32_t> columns(640);
    for (uint32_t x = 0; x < 640; ++x) columns[x] = x;
    const std::string file = WriteBmp("panorama_columns.bmp", 640, 1, columns);
    struct Case {
        int32_t forward, position, length, offset;
    };
    // Backward uses t = (length − position)/length in single precision: 3/10 gives 0.7f and 223,
    // where 320 − trunc(320 × 0.3f) would give 224. 1/3000 stays at 0 and 2999/3000 reaches only
    // 319.
    const Case cases[] = {
        {1, 7, 10, 223}, {1, 9, 10, 287}, {1, 13, 20, 207},     {0, 3, 10, 223},
        {0, 1, 20, 303}, {1, 0, 10, 0},   {1, 10, 10, 320},     {1, 5, 10, 160},
        {0, 10, 10, 0},  {1, 1, 3000, 0}, {1, 2999, 3000, 319},
    };
    // 640 columns on 320 at factor 2 give a range of 320, and each pixel value equals its picture
    // column.
    PluginInstance p("panorama.so", 320, 1);
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<PanoramaSettings>();
    std::strcpy(s->pictureFile, file.c_str());
    p.Init();
    for (const Case& c : cases) {
        s->forward = c.forward;
        EXPECT_EQ(p.Render(c.position, c.length), 1);
        EXPECT_EQ(p.output[0], static_cast<uint32_t>(c.offset))
            << "forward " << c.forward << " at " << c.position << "/" << c.length;
        // The last pixel checks that the window holds 320 consecutive columns starting at the
        // offset.
        EXPECT_EQ(p.output[319], static_cast<uint32_t>(c.offset + 319));
    }
    // Vertical scrolling forms its first row the same way.
    PluginInstance v("panorama.so", 1, 320);
    ASSERT_TRUE(v.Loaded());
    auto* sv = v.Settings<PanoramaSettings>();
    std::strcpy(sv->pictureFile, WriteBmp("panorama_rows.bmp", 1, 640, columns).c_str());
    sv->vertical = 1;
    v.Init();
    v.Render(7, 10);
    EXPECT_EQ(v.output[0], 223u);
}

TEST(Panorama, ScrollsVertically) {
    const std::string file = WriteNumberedBmp("panorama_4x6.bmp", 4, 6);
    PluginInstance p("panorama.so", 4, 2);
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<PanoramaSettings>();
    std::strcpy(s->pictureFile, file.c_str());
    s->vertical = 1;
    // 6 picture rows on 2 surface rows at factor 3 give a range of 4 rows; 99/100 gives 3.96,
    // which truncates to row 3.
    s->factor = 3;
    p.Init();
    const std::pair<int32_t, int> cases[] = {{0, 0}, {50, 2}, {100, 4}, {99, 3}};
    for (const auto& [position, row] : cases) {
        p.Render(position, 100);
        EXPECT_EQ(p.output, Window(0, row)) << position;
    }
    // Backward at position 0 stands at the far end, row 4.
    s->forward = 0;
    p.Render(0, 100);
    EXPECT_EQ(p.output, Window(0, 4));
}

TEST(Panorama, FactorOneOrLessShowsThePictureStandingStill) {
    const std::string file = WriteNumberedBmp("panorama_4x2.bmp", 4, 2);
    // Zero and negative factors are checked alongside 1: at every position and in both directions,
    // the window stays at column 0, row 0.
    for (const int32_t factor : {1, 0, -5}) {
        for (const int32_t vertical : {0, 1}) {
            PluginInstance p("panorama.so", 4, 2);
            ASSERT_TRUE(p.Loaded());
            auto* s = p.Settings<PanoramaSettings>();
            std::strcpy(s->pictureFile, file.c_str());
            s->factor = factor;
            s->vertical = vertical;
            p.Init();
            for (const int32_t position : {0, 60, 100}) {
                EXPECT_EQ(p.Render(position, 100), 1);
                EXPECT_EQ(p.output, Window(0, 0)) << factor << " " << vertical << " " << position;
            }
        }
    }
}

TEST(Panorama, AHugeFactorIsClampedToAPictureThatFits) {
    const std::string file = WriteNumberedBmp("panorama_huge.bmp", 4, 2);
    PluginInstance p("panorama.so", 4, 2);
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<PanoramaSettings>();
    std::strcpy(s->pictureFile, file.c_str());
    // Times the 4-column surface this does not fit in 32 bits, yet Render must still draw the end
    // position.
    s->factor = 0x7FFFFFFF;
    p.Init();
    EXPECT_EQ(p.Render(100, 100), 1);
    // Stretched over millions of columns, the picture's first column fills the window
    // (the loader's 8.8 step rounds to zero).
    EXPECT_EQ(p.output, (std::vector<uint32_t>{0x010000, 0x010000, 0x010000, 0x010000, 0x010100,
                                               0x010100, 0x010100, 0x010100}));
}

TEST(Panorama, WithoutPictureNothingIsDrawn) {
    PluginInstance p("panorama.so", 4, 2);
    ASSERT_TRUE(p.Loaded());
    // With no picture name, Init keeps the handle at zero, and Render reports 0 and leaves the
    // fixture's 0xDEADBEEF fill.
    p.Init();
    EXPECT_EQ(p.Settings<PanoramaSettings>()->pixels, 0u);
    EXPECT_EQ(p.Render(10, 100), 0);
    EXPECT_EQ(p.output, std::vector<uint32_t>(8, 0xDEADBEEF));
}

TEST(Panorama, AStoredHandleCountsAsNoneAndDoneClearsIt) {
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    const std::string file = WriteNumberedBmp("panorama_stale.bmp", 8, 2);
    PluginInstance p("panorama.so", 4, 2);
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<PanoramaSettings>();
    std::strcpy(s->pictureFile, file.c_str());
    // A non-zero value already in the record must not be used as a handle; Init loads its own.
    s->pixels = 0x1234;
    p.Init();
    EXPECT_NE(s->pixels, 0x1234u);
    p.Render(100, 100);
    // Position 100/100 forward on the 8-wide picture gives column 4.
    EXPECT_EQ(p.output, Window(4, 0));
    p.Done();
    // Done zeroes the handle, and Render then reports 0 again.
    EXPECT_EQ(s->pixels, 0u);
    EXPECT_EQ(p.Render(0, 100), 0);

    // A picture that does not load leaves a cleared buffer on the surface.
    std::strcpy(s->pictureFile, "no/such/panorama.bmp");
    p.Init();
    EXPECT_EQ(p.Render(0, 100), 1);
    // Unlike having no picture at all, Render returns 1 here and writes zeros.
    EXPECT_EQ(p.output, std::vector<uint32_t>(8, 0));
}

}  // namespace
