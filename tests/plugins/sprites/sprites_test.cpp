#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "plugins/sprites/sprites_settings.h"
#include "tests/plugins/plugin_fixture.h"
#include "tests/plugins/test_pictures.h"

namespace {

std::string WriteSolidBmp(const std::string& name, uint32_t colour) {
    return WriteBmp(name, 1, 1, {colour});
}

void SetKey(SpriteKey& key, int16_t time, int16_t left, int16_t top, int16_t right,
            int16_t bottom) {
    key.time = time;
    const int16_t xs[4] = {left, right, right, left};
    const int16_t ys[4] = {top, top, bottom, bottom};
    std::copy(xs, xs + 4, key.x);
    std::copy(ys, ys + 4, key.y);
}

struct Box {
    int left, top, right, bottom;  // inclusive; left > right when nothing is drawn
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

// The bounding box of the pixels that differ from background.
Box DrawnBox(const std::vector<uint32_t>& pixels, int width, uint32_t background) {
    Box box{1 << 30, 1 << 30, -1, -1};
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] == background) continue;
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y)};
    }
    return box;
}

size_t CountOf(const std::vector<uint32_t>& pixels, uint32_t value) {
    return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), value));
}

TEST(Sprites, NewDataWritesTheDefaults) {
    PluginInstance p("sprites.so");
    ASSERT_TRUE(p.Loaded());
    auto* raw = p.Settings<unsigned char>();
    std::fill_n(raw, sizeof(SpritesSettings), 0xA5);
    p.Plugin().newdata(p.Settings<PluginSettings>());
    EXPECT_TRUE(
        std::all_of(raw, raw + sizeof(SpritesSettings), [](unsigned char b) { return b == 0; }));
}

TEST(Sprites, BackgroundModes) {
    struct Case {
        int32_t background;
        uint32_t expected;
    };
    for (const Case c : {Case{0, 0x123456}, Case{1, 0xFFFFFF}, Case{2, 0}, Case{3, 0xDEADBEEF},
                         Case{-1, 0xDEADBEEF}}) {
        PluginInstance p("sprites.so", 8, 6);
        ASSERT_TRUE(p.Loaded());
        std::fill(p.input.begin(), p.input.end(), 0x123456u);
        p.Settings<SpritesSettings>()->background = c.background;
        p.Init();
        EXPECT_EQ(p.Render(10, 100), 1);
        EXPECT_EQ(CountOf(p.output, c.expected), p.output.size()) << "background " << c.background;
    }
}

TEST(Sprites, WithoutKeyframesTheSpriteStandsOnTheMiddleOfTheStage) {
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    std::vector<uint32_t> picture(320 * 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) picture[y * 320 + x] = 0x010000u | (y << 8) | (x & 0xFF);
    const std::string file = WriteBmp("sprites_gradient.bmp", 320, 240, picture);
    for (const int32_t keyCount : {0, -3}) {  // a negative count reads as none
        PluginInstance p("sprites.so");
        ASSERT_TRUE(p.Loaded());
        auto* s = p.Settings<SpritesSettings>();
        std::strcpy(s->spriteFile[0], file.c_str());
        s->keyCount[0] = keyCount;
        s->background = 2;
        p.Init();
        p.Render(0, 100);
        EXPECT_EQ(DrawnBox(p.output, 320, 0), (Box{40, 30, 279, 209}));
        EXPECT_EQ(CountOf(p.output, 0), 320u * 240 - 240 * 180);
        EXPECT_EQ(p.output[30 * 320 + 40], picture[0]);
        // Texture steps are 319/240 per column and 239/180 per row, truncated.
        EXPECT_EQ(p.output[30 * 320 + 43], picture[3]);
        EXPECT_EQ(p.output[30 * 320 + 44], picture[5]);
        EXPECT_EQ(p.output[33 * 320 + 40], picture[3 * 320]);
        EXPECT_EQ(p.output[209 * 320 + 279] >> 8 & 0xFF, 237u);
    }
}

// A 4 x 2 surface, one key mapping the quadrilateral onto the whole surface.
TEST(Sprites, RasterizesWithAffineFixedPointTexturing) {
    const std::vector<uint32_t> texels = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
    const std::string file = WriteBmp("sprites_4x2.bmp", 4, 2, texels);
    PluginInstance p("sprites.so", 4, 2);
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<SpritesSettings>();
    std::strcpy(s->spriteFile[0], file.c_str());
    s->keyCount[0] = 1;
    SetKey(s->keys[0][0], 0, 160, 120, 320, 240);
    s->background = 2;
    p.Init();
    for (const int32_t position : {0, 50, 100}) {  // one key: the same in every frame
        p.Render(position, 100);
        // dU = 3/4 texel per pixel; dV = 1/2 per row, so row 1 still reads texel row 0.
        EXPECT_EQ(p.output,
                  (std::vector<uint32_t>{0x10, 0x10, 0x20, 0x30, 0x10, 0x10, 0x20, 0x30}));
    }
    s->transparent[0] = 0x20;
    p.Render(0, 100);
    EXPECT_EQ(p.output, (std::vector<uint32_t>{0x10, 0x10, 0, 0x30, 0x10, 0x10, 0, 0x30}));
}

TEST(Sprites, KeyframeSearchAndInterpolation) {
    const std::string file = WriteSolidBmp("sprites_green.bmp", 0x00FF00);
    struct Case {
        int32_t position, length;
        Box box;
    };
    const Box first{10, 10, 29, 19}, last{50, 60, 89, 99};
    const Case cases[] = {
        {0, 100, first},              // before the first key
        {10, 100, first},             // on the first key
        {50, 100, {30, 35, 59, 59}},  // halfway
        {90, 100, last},              // on the last key
        {100, 100, last},             // after the last key
        {150, 100, last},             // beyond the length
        {-5, 100, first},             // before the start
        {0, 0, first},                // no length at all
        {7, 0, last},                 // no length, past the start
        {-7, 0, first},
    };
    // On a 160 x 120 surface a stage unit is a pixel, offset by (160, 120).
    PluginInstance p("sprites.so", 160, 120);
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<SpritesSettings>();
    std::strcpy(s->spriteFile[0], file.c_str());
    s->keyCount[0] = 2;
    SetKey(s->keys[0][0], 10, 170, 130, 190, 140);
    SetKey(s->keys[0][1], 90, 210, 180, 250, 220);
    s->background = 2;
    p.Init();
    for (const Case& c : cases) {
        p.Render(c.position, c.length);
        EXPECT_EQ(DrawnBox(p.output, 160, 0), c.box) << c.position << "/" << c.length;
    }
}

TEST(Sprites, KeyCountIsClampedToTheKeysTheRecordHolds) {
    const std::string file = WriteSolidBmp("sprites_blue.bmp", 0x0000FF);
    PluginInstance p("sprites.so", 160, 120);
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<SpritesSettings>();
    std::strcpy(s->spriteFile[1], file.c_str());
    s->keyCount[1] = 1000;
    for (int k = 0; k < kSpriteKeyCount; ++k) SetKey(s->keys[1][k], int16_t(k), 170, 130, 180, 140);
    SetKey(s->keys[1][15], 15, 200, 150, 220, 160);
    // The first key of sprite 2 follows the last of sprite 1 in the record.
    SetKey(s->keys[2][0], 16, 161, 121, 162, 122);
    s->background = 2;
    p.Init();
    p.Render(100, 100);
    EXPECT_EQ(DrawnBox(p.output, 160, 0), (Box{40, 30, 59, 39}));
}

TEST(Sprites, TransparentTexelsAndLaterSpritesOverEarlierOnes) {
    const std::string red = WriteSolidBmp("sprites_red.bmp", 0xFF0000);
    // Left half black (transparent by default), right half white.
    const std::string half = WriteBmp("sprites_half.bmp", 2, 1, {0x000000, 0xFFFFFF});
    PluginInstance p("sprites.so", 160, 120);
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<SpritesSettings>();
    std::strcpy(s->spriteFile[0], red.c_str());
    s->keyCount[0] = 1;
    SetKey(s->keys[0][0], 0, 160, 120, 320, 240);  // the whole surface
    std::strcpy(s->spriteFile[1], half.c_str());
    s->keyCount[1] = 1;
    SetKey(s->keys[1][0], 0, 160, 120, 320, 240);
    s->background = 2;
    p.Init();
    p.Render(0, 1);
    EXPECT_EQ(p.output[10 * 160 + 20], 0xFF0000u);   // black texel: sprite 0 shows
    EXPECT_EQ(p.output[10 * 160 + 120], 0xFFFFFFu);  // white texel covers it
    EXPECT_EQ(CountOf(p.output, 0), 0u);
}

TEST(Sprites, InputImageAsTexture) {
    const std::string file = WriteSolidBmp("sprites_for_input.bmp", 0x00FF00);
    PluginInstance p("sprites.so", 160, 120);
    ASSERT_TRUE(p.Loaded());
    for (size_t i = 0; i < p.input.size(); ++i) p.input[i] = 0x100000u + static_cast<uint32_t>(i);
    auto* s = p.Settings<SpritesSettings>();
    s->background = 2;
    s->useInput[0] = 1;  // no picture: not drawn
    std::strcpy(s->spriteFile[1], file.c_str());
    s->useInput[1] = 1;
    s->keyCount[1] = 1;
    SetKey(s->keys[1][0], 0, 160, 120, 320, 240);
    p.Init();
    p.Render(0, 1);
    EXPECT_EQ(p.output[0], p.input[0]);
    // Steps of 159/160 per column and 119/120 per row, truncated.
    EXPECT_EQ(p.output[5 * 160 + 7], p.input[4 * 160 + 6]);
    EXPECT_EQ(CountOf(p.output, 0x00FF00), 0u);

    s->spriteFile[1][0] = 0;  // a sprite whose only texture is the input
    s->changed = 1;
    p.Done();
    p.Init();
    p.Render(0, 1);
    EXPECT_EQ(CountOf(p.output, 0), p.output.size());
}

TEST(Sprites, ClipsQuadrilateralsThatLeaveTheSurface) {
    const std::string file = WriteSolidBmp("sprites_clip.bmp", 0x0000FF);
    struct Case {
        int16_t left, top, right, bottom;
        Box box;
    };
    const Case cases[] = {
        {100, 100, 200, 150, {0, 0, 39, 29}},              // top-left corner out
        {300, 200, 400, 300, {140, 80, 159, 119}},         // bottom-right corner out
        {-30000, -30000, 30000, 30000, {0, 0, 159, 119}},  // far beyond 16.16 in 32 bits
        {400, 100, 500, 300, {1 << 30, 1 << 30, -1, -1}},  // wholly to the right
        {170, 130, 250, 130, {1 << 30, 1 << 30, -1, -1}},  // every corner on one row
    };
    for (const int32_t width : {160, 320}) {
        for (const Case& c : cases) {
            PluginInstance p("sprites.so", width, width * 3 / 4);
            ASSERT_TRUE(p.Loaded());
            auto* s = p.Settings<SpritesSettings>();
            std::strcpy(s->spriteFile[0], file.c_str());
            s->keyCount[0] = 1;
            SetKey(s->keys[0][0], 0, c.left, c.top, c.right, c.bottom);
            s->background = 2;
            p.Init();
            p.Render(0, 1);
            const int scale = width / 160;
            const Box expected = c.box.right < 0 ? c.box
                                                 : Box{c.box.left * scale, c.box.top * scale,
                                                       (c.box.right + 1) * scale - 1,
                                                       (c.box.bottom + 1) * scale - 1};
            EXPECT_EQ(DrawnBox(p.output, width, 0), expected) << c.left << "," << c.top;
        }
    }
}

// An edge whose crossing lands exactly at x = -1/65536 on a row still pairs
// with the next crossing of that row (-1 is no empty mark).
TEST(Sprites, ACrossingJustLeftOfTheSurfaceStillPairs) {
    const std::string file = WriteSolidBmp("sprites_sliver.bmp", 0x0000FF);
    PluginInstance p("sprites.so", 80, 240);  // half a pixel per stage unit across, two down
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<SpritesSettings>();
    std::strcpy(s->spriteFile[0], file.c_str());
    s->keyCount[0] = 1;
    // Corner 0 at (0, 0), corner 1 at (-1, 65294): that edge steps -1/65536 per row.
    s->keys[0][0] = {0, {160, 158, 240, 240}, {120, 32767, 32767, 120}, 0};
    s->background = 2;
    p.Init();
    for (int frame = 0; frame < 2; ++frame) {
        p.Render(0, 1);
        EXPECT_EQ(DrawnBox(p.output, 80, 0), (Box{0, 0, 39, 239}));
        EXPECT_EQ(CountOf(p.output, 0x0000FF), 40u * 240);
    }
}

TEST(Sprites, RecordHandlesFromAFileCountAsNoneAndDoneClearsThem) {
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    PluginInstance p("sprites.so", 16, 12);
    ASSERT_TRUE(p.Loaded());
    auto* s = p.Settings<SpritesSettings>();
    for (int i = 0; i < kSpriteCount; ++i)
        s->spritePixels[i] = 0x5EED0001u + static_cast<uint32_t>(i);
    s->edgeTable = 0x1234;
    std::strcpy(s->spriteFile[2], "no/such/sprite.bmp");  // loads nothing: all black
    p.Init();
    std::fill(p.input.begin(), p.input.end(), 0x777777u);
    p.Render(0, 1);
    EXPECT_EQ(CountOf(p.output, 0x777777), p.output.size());
    p.Done();
    EXPECT_TRUE(std::all_of(std::begin(s->spritePixels), std::end(s->spritePixels),
                            [](uint32_t h) { return h == 0; }));
    EXPECT_EQ(s->edgeTable, 0u);
    // Rendering after done draws only the background.
    EXPECT_EQ(p.Render(0, 1), 1);
}

}  // namespace
