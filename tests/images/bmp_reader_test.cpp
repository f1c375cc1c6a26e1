#include "player/images/bmp_reader.h"

#include <gtest/gtest.h>

#include "tests/images/test_support.h"

namespace {

using namespace fixtures;

constexpr char kOs2[] = "OS/2 bitmaps are not supported.";
constexpr char kUnrecognized[] = "Unrecognized bitmap format! (only 24 and 8 bit implemented)";
constexpr char kCutShort[] = "The bitmap file is cut short.";
constexpr char kBadSize[] = "The bitmap's width and height must be 1 to 16384 pixels.";
constexpr char kBadPalette[] = "The bitmap's palette has more than 256 colours.";

ReadResult Read(const Bytes& file, int64_t limit = -1, const Bytes& trailer = {}) {
    return RunReader(ReadBmp, file, limit, trailer);
}

void ExpectPixels(const ReadResult& r, int32_t width, int32_t height, const Pixels& expected) {
    ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.image.width, width);
    EXPECT_EQ(r.image.height, height);
    EXPECT_EQ(ImagePixels(r.image), expected);
}

// A palette whose entries differ in every byte, the fourth included.
std::vector<uint32_t> Palette(size_t count) {
    std::vector<uint32_t> palette(count);
    for (size_t i = 0; i < count; ++i)
        palette[i] = 0x5A000000u ^ static_cast<uint32_t>(i * 0x010307);
    return palette;
}

TEST(ReadBmp, TwentyFourBitRowsWithPaddingBothOrders) {
    for (int32_t width : {1, 2, 3, 4, 5, 7}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " top-down " << topDown);
            const Pixels pixels = Pattern(width, 3);
            ExpectPixels(Read(Bmp24(width, 3, pixels, topDown).Build()), width, 3, pixels);
        }
    }
}

TEST(ReadBmp, LargestWidthIsAccepted) {
    const Pixels pixels = Pattern(kMaxPictureSide, 1);
    ExpectPixels(Read(Bmp24(kMaxPictureSide, 1, pixels).Build()), kMaxPictureSide, 1, pixels);
}

TEST(ReadBmp, EightBitPalettes) {
    struct Case {
        const char* name;
        uint32_t coloursUsed;
        size_t entries;
    };
    const Bytes indices = {0, 1, 2, 255, 128, 3, 2, 1, 0, 254};  // 5 x 2
    for (const Case& c : {Case{"colours used 0 reads 256", 0, 256},
                          Case{"colours used 256", 256, 256}, Case{"three colours", 3, 3}}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << " top-down " << topDown);
            const std::vector<uint32_t> palette = Palette(c.entries);
            Pixels expected;
            // Indices past a short palette give 0.
            for (uint8_t i : indices) expected.push_back(i < c.entries ? palette[i] : 0);
            ExpectPixels(Read(Bmp8(5, 2, indices, palette, c.coloursUsed, topDown).Build()), 5, 2,
                         expected);
        }
    }
}

TEST(ReadBmp, LongerWindowsHeadersReadLikeForty) {
    const Pixels pixels = Pattern(3, 2);
    const Bytes indices = {1, 0, 2, 2, 1, 0};
    const std::vector<uint32_t> palette = Palette(3);
    const Pixels expected8 = {palette[1], palette[0], palette[2],
                              palette[2], palette[1], palette[0]};
    for (uint32_t infoSize : {40u, 108u, 124u}) {
        SCOPED_TRACE(infoSize);
        Bmp rgb = Bmp24(3, 2, pixels);
        rgb.infoSize = infoSize;
        ExpectPixels(Read(rgb.Build()), 3, 2, pixels);
        Bmp indexed = Bmp8(3, 2, indices, palette, 3);
        indexed.infoSize = infoSize;
        ExpectPixels(Read(indexed.Build()), 3, 2, expected8);
    }
}

TEST(ReadBmp, PixelDataOffsetPastThePaletteIsHonoured) {
    const Pixels pixels = Pattern(3, 2);
    Bmp withGap = Bmp24(3, 2, pixels);
    withGap.gap = Bytes(6, 0x77);
    ExpectPixels(Read(withGap.Build()), 3, 2, pixels);

    // An offset that points into the headers is not followed.
    Bmp zeroOffset = Bmp8(3, 2, {1, 0, 2, 2, 1, 0}, Palette(3), 3);
    zeroOffset.honestOffset = false;
    const std::vector<uint32_t> palette = Palette(3);
    ExpectPixels(Read(zeroOffset.Build()), 3, 2,
                 {palette[1], palette[0], palette[2], palette[2], palette[1], palette[0]});
}

TEST(ReadBmp, MissingPaddingAfterTheLastRowIsAccepted) {
    const Pixels pixels = Pattern(3, 2);
    Bmp bmp = Bmp24(3, 2, pixels);
    bmp.pixelData.resize(bmp.pixelData.size() - 3);
    ExpectPixels(Read(bmp.Build()), 3, 2, pixels);
}

// RLE8 streams decoded into a picture 4 (or 5) pixels wide and 3 high.
// Expected palette indices are given in stored order (bottom row first); -1
// is a pixel never written (0).
TEST(ReadBmp, Rle8) {
    struct Case {
        const char* name;
        Bytes codes;
        std::vector<int> stored;
        int32_t width = 4;
    };
    const std::vector<Case> cases = {
        {"runs fill each row exactly",
         {4, 1, 4, 2, 4, 3, 0, 1},
         {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}},
        {"rows ended by end-of-line decode the same",
         {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 0, 1},
         {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}},
        {"end-of-line in the middle of a row",
         {2, 1, 0, 0, 4, 2, 0, 0, 1, 3, 0, 1},
         {1, 1, -1, -1, 2, 2, 2, 2, 3, -1, -1, -1}},
        {"delta moves right and down",
         {1, 5, 0, 2, 2, 1, 1, 6, 0, 1},
         {5, -1, -1, -1, -1, -1, -1, 6, -1, -1, -1, -1}},
        {"absolute mode with odd count and its padding byte",
         {0, 3, 7, 8, 9, 0, 1, 4, 0, 1},
         {7, 8, 9, 4, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"a run crosses rows and stops at the image end",
         {10, 1, 255, 2},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2}},
        {"absolute mode stops at the image end",
         {11, 1, 0, 4, 5, 6, 7, 8},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5}},
        {"delta past the image end finishes it",
         {1, 9, 0, 2, 0, 200},
         {9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"odd-width rows without end-of-line continue in the next row",
         {5, 1, 5, 2, 5, 3},
         {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3},
         5},
        {"rows written with their padding pixels before end-of-line",
         {5, 1, 3, 9, 0, 0, 5, 2, 0, 3, 9, 9, 9, 0, 0, 0, 8, 3},
         {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3},
         5},
        {"a run past the row end by more than the padding wraps",
         {9, 1, 0, 1},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1},
         5},
    };
    const std::vector<uint32_t> palette = Palette(16);
    for (const Case& c : cases) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << " top-down " << topDown);
            const int w = c.width;
            Bmp bmp;
            bmp.width = w;
            bmp.height = topDown ? -3 : 3;
            bmp.bitCount = 8;
            bmp.compression = 1;
            bmp.coloursUsed = 16;
            bmp.palette = palette;
            bmp.pixelData = c.codes;
            Pixels expected(static_cast<size_t>(w) * 3);
            for (int i = 0; i < w * 3; ++i) {
                const int row = topDown ? i / w : 2 - i / w;
                expected[static_cast<size_t>(row * w + i % w)] =
                    c.stored[static_cast<size_t>(i)] < 0
                        ? 0
                        : palette[static_cast<size_t>(c.stored[static_cast<size_t>(i)])];
            }
            ExpectPixels(Read(bmp.Build()), w, 3, expected);
        }
    }
}

TEST(ReadBmp, RefusalsShowTheirMessage) {
    const Pixels pixels = Pattern(4, 2);
    auto with = [&](auto change) {
        Bmp bmp = Bmp24(4, 2, pixels);
        change(bmp);
        return bmp.Build();
    };
    auto cut = [](Bytes b, size_t size) {
        b.resize(size);
        return b;
    };
    const Bytes good = Bmp24(4, 2, pixels).Build();
    const Bytes indexed = Bmp8(4, 2, Bytes(8, 1), Palette(4), 4).Build();
    Bmp rle;
    rle.width = 4;
    rle.height = 2;
    rle.bitCount = 8;
    rle.compression = 1;
    rle.coloursUsed = 2;
    rle.palette = Palette(2);
    rle.pixelData = {4, 1, 0, 0};  // no end-of-bitmap, second row missing

    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"empty file", {}, {}},
        {"bad magic",
         [&] {
             Bytes b = good;
             b[1] = 'A';
             return b;
         }(),
         {}},
        {"OS/2 core header", with([](Bmp& b) { b.infoSize = 12; }), {kOs2}},
        {"64-byte OS/2 2.x header", with([](Bmp& b) { b.infoSize = 64; }), {kOs2}},
        {"16 bits", with([](Bmp& b) { b.bitCount = 16; }), {kUnrecognized}},
        {"32 bits", with([](Bmp& b) { b.bitCount = 32; }), {kUnrecognized}},
        {"4 bits", with([](Bmp& b) { b.bitCount = 4; }), {kUnrecognized}},
        {"8 bits RLE4 compression",
         with([](Bmp& b) {
             b.bitCount = 8;
             b.compression = 2;
         }),
         {kUnrecognized}},
        {"8 bits bit-fields compression",
         with([](Bmp& b) {
             b.bitCount = 8;
             b.compression = 3;
         }),
         {kUnrecognized}},
        {"cut in the file header", cut(good, 10), {kCutShort}},
        {"cut in the info header", cut(good, 30), {kCutShort}},
        {"cut in the palette", cut(indexed, 14 + 40 + 10), {kCutShort}},
        {"cut in the last row's pixels", cut(good, good.size() - 4), {kCutShort}},
        {"8 bits cut in the pixels", cut(indexed, indexed.size() - 5), {kCutShort}},
        {"RLE8 stream ends early", rle.Build(), {kCutShort}},
        {"width 0", with([](Bmp& b) { b.width = 0; }), {kBadSize}},
        {"negative width", with([](Bmp& b) { b.width = -4; }), {kBadSize}},
        {"width 16385", with([](Bmp& b) { b.width = 16385; }), {kBadSize}},
        {"height 0", with([](Bmp& b) { b.height = 0; }), {kBadSize}},
        {"height 16385", with([](Bmp& b) { b.height = 16385; }), {kBadSize}},
        {"height -16385", with([](Bmp& b) { b.height = -16385; }), {kBadSize}},
        {"height INT32_MIN", with([](Bmp& b) { b.height = INT32_MIN; }), {kBadSize}},
        {"huge picture without its pixels",
         with([](Bmp& b) {
             b.width = 16384;
             b.height = 16384;
         }),
         {kCutShort}},
        {"257 colours used",
         [] {
             Bmp b = Bmp8(1, 1, {0}, Palette(257), 257);
             return b.Build();
         }(),
         {kBadPalette}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult r = Read(c.file);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.image.Empty());
        EXPECT_EQ(r.messages, c.messages);
    }
}

TEST(ReadBmp, ReadsNoFurtherThanItsLimit) {
    const Pixels pixels = Pattern(4, 3);  // rows without padding
    const Bytes file = Bmp24(4, 3, pixels).Build();
    const Bytes more(64, 0x42);

    const ReadResult whole = Read(file, -1, more);
    ExpectPixels(whole, 4, 3, pixels);
    EXPECT_LE(whole.endPosition, static_cast<long>(file.size()));

    // The bytes after the limit exist in the stream but are not the picture's.
    const ReadResult shortened = Read(file, static_cast<int64_t>(file.size()) - 1, more);
    EXPECT_FALSE(shortened.ok);
    EXPECT_EQ(shortened.messages, std::vector<std::string>{kCutShort});
    EXPECT_LE(shortened.endPosition, static_cast<long>(file.size()) - 1);
}

}  // namespace
