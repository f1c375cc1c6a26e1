// cwtool image: the PNG it writes carries exactly the pixels LoadImage gives.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "player/sequence/block_file.h"
#include "tests/images/picture_fixtures.h"

namespace {

using namespace fixtures;

// Holds what ReadPng returns: the size, a colour type taken from the file's colour flag, and the
// decoded samples row after row with no padding.
struct Png {
    int width = 0;
    int height = 0;
    int colourType = -1;
    Bytes samples;  // 3 per pixel for RGB, 1 for grey
};

// Reads through libpng's simplified API and asks for plain RGB when the file has colour, or plain
// grey otherwise. Any alpha is dropped, so the samples compare directly with Rgb() or a list of
// grey bytes. Returns false if the header or the decode fails.
bool ReadPng(const std::string& path, Png* png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    png->width = static_cast<int>(image.width);
    png->height = static_cast<int>(image.height);
    png->colourType =
        (image.format & PNG_FORMAT_FLAG_COLOR) ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
    image.format = (image.format & PNG_FORMAT_FLAG_COLOR) ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    png->samples.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 tells libpng to pack rows at width times channels, which matches the
    // buffer PNG_IMAGE_SIZE sized.
    return png_image_finish_read(&image, nullptr, png->samples.data(), 0, nullptr) != 0;
}

// Splits 0xRRGGBB pixels into red, green and blue bytes, the order ReadPng returns. The top byte
// is dropped, so 0xFF123456 gives 0x12, 0x34, 0x56.
Bytes Rgb(const Pixels& pixels) {
    Bytes out;
    for (uint32_t p : pixels) {
        out.push_back(static_cast<uint8_t>(p >> 16));
        out.push_back(static_cast<uint8_t>(p >> 8));
        out.push_back(static_cast<uint8_t>(p));
    }
    return out;
}

class CwtoolImageTest : public testing::Test {
protected:
    void SetUp() override {
        // One folder per test and process: ctest runs the cases side by side.
        dir_ = std::filesystem::path(testing::TempDir()) /
               ("cw_cwtool_image_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes the bytes into this test's folder and returns the full path. A failed write is
    // recorded as a test failure, but the path is still returned.
    std::string Put(const std::string& name, const Bytes& bytes) {
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }

    // Runs cwtool image with args; returns its exit status and keeps its output.
    int Run(const std::string& args) {
        // 2>&1 folds stderr into the pipe, so the readers' error messages land in output along
        // with stdout.
        const std::string command = std::string(CWTOOL_PATH) + " image " + args + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        output.clear();
        char buffer[256];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        // A failed popen or an abnormal exit reads as -1 rather than as any exit code, so a crash
        // cannot pass as 0.
        const int status = pipe ? pclose(pipe) : -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path dir_;
    std::string output;
};

TEST_F(CwtoolImageTest, WritesTheExactPixelsOfEachKindOfPicture) {
    std::vector<uint32_t> palette(256);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<uint32_t>((i * 0x9E3779B1u) & 0xFFFFFF);
    const Bytes indices = {3, 200, 17, 0, 255, 9, 9, 1, 2, 3, 4, 5, 6, 7, 8};  // 5 x 3
    Pixels indexed;
    for (uint8_t i : indices) indexed.push_back(palette[i]);

    Bmp rle;
    rle.width = 5;
    rle.height = 3;
    rle.bitCount = 8;
    rle.compression = 1;
    rle.palette = palette;  // colours used 0: all 256
    // Stored bottom row first: [7 7 7 0 0] via end-of-line, [1 2 3 4 5]
    // absolute, [9 9 9 9 9] run; end of bitmap.
    rle.pixelData = {3, 7, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 5, 9, 0, 1};
    // Rows are listed top first, so the last stored row of 9s comes first. The two pixels skipped
    // by end-of-line stay 0, not palette[0].
    const Pixels rlePixels = {palette[9], palette[9], palette[9], palette[9], palette[9],
                              palette[1], palette[2], palette[3], palette[4], palette[5],
                              palette[7], palette[7], palette[7], 0,          0};

    struct Case {
        std::string name;
        Bytes file;
        int width, height;
        Pixels expected;
    };
    std::vector<Case> cases = {
        {"rgb24.bmp", Bmp24(8, 4, Pattern(8, 4)).Build(), 8, 4, Pattern(8, 4)},
        {"odd.bmp", Bmp24(7, 5, Pattern(7, 5)).Build(), 7, 5, Pattern(7, 5)},
        {"indexed.bmp", Bmp8(5, 3, indices, palette, 256).Build(), 5, 3, indexed},
        {"rle8.bmp", rle.Build(), 5, 3, rlePixels},
    };
    // The JPEG cases have no fixed expectations; the reference decode fills in their width, height
    // and pixels.
    for (bool progressive : {false, true}) {
        Case c{progressive ? "progressive.jpg" : "baseline.jpg",
               EncodeJpeg(53, 29, progressive),
               0,
               0,
               {}};
        c.expected = DecodeJpegReference(c.file, &c.width, &c.height);
        cases.push_back(c);
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = Put(c.name, c.file);
        const std::string out = (dir_ / (c.name + ".png")).string();
        // If cwtool fails, the merged text in output is printed with the failure.
        ASSERT_EQ(Run(in + " " + out), 0) << output;
        Png png;
        ASSERT_TRUE(ReadPng(out, &png));
        // Every input in the list, indexed and JPEG alike, must come out as RGB.
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_EQ(png.samples, Rgb(c.expected));
    }
}

TEST_F(CwtoolImageTest, SizeFlagsAndGrey) {
    const Pixels picture = Pattern(8, 6);
    const std::string in = Put("p.bmp", Bmp24(8, 6, picture).Build());
    const std::string out = (dir_ / "p.png").string();

    // The expectation built below is the grey of every second pixel of every second row of the 8x6
    // picture. Grey is the truncated mean of the channels, so 0x010203 gives (3 + 2 + 1) / 3 = 2.
    ASSERT_EQ(Run(in + " " + out + " --size 4x3 --flags 5"), 0) << output;
    Png png;
    ASSERT_TRUE(ReadPng(out, &png));
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_GRAY);
    Bytes grey;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t p = picture[(2 * y) * 8 + 2 * x];
            grey.push_back(static_cast<uint8_t>(((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16)) / 3));
        }
    EXPECT_EQ(png.samples, grey);

    // The output is written over the same PNG. At 10x7 it is larger than the 8x6 picture, so the
    // expectation keeps the picture at the top left, with the two extra columns and the extra row
    // zero.
    ASSERT_EQ(Run(in + " " + out + " --size 10x7 --flags 2"), 0) << output;
    ASSERT_TRUE(ReadPng(out, &png));
    Pixels cropped(70, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) cropped[y * 10 + x] = picture[y * 8 + x];
    EXPECT_EQ(png.samples, Rgb(cropped));

    // A size not in WxH form exits with 1, while a call with no output path exits with 2.
    EXPECT_EQ(Run(in + " " + out + " --size 4by3"), 1);
    EXPECT_EQ(Run(in), 2);
}

TEST_F(CwtoolImageTest, RefusalsCarryTheReadersMessages) {
    Bmp os2 = Bmp24(2, 2, Pattern(2, 2));
    os2.infoSize = 12;
    Bmp sixteen = Bmp24(2, 2, Pattern(2, 2));
    sixteen.bitCount = 16;
    Bmp thirtyTwo = Bmp24(2, 2, Pattern(2, 2));
    thirtyTwo.bitCount = 32;
    struct Case {
        std::string name;
        Bytes file;
        std::string message;
    };
    for (const Case& c : {Case{"os2.bmp", os2.Build(), "OS/2 bitmaps are not supported."},
                          Case{"rgb16.bmp", sixteen.Build(),
                               "Unrecognized bitmap format! (only 24 and 8 bit implemented)"},
                          Case{"rgb32.bmp", thirtyTwo.Build(),
                               "Unrecognized bitmap format! (only 24 and 8 bit implemented)"}}) {
        SCOPED_TRACE(c.name);
        // Each refused bitmap exits with 1. Its output carries the reader's message, the loader's
        // null-image message and the -2 result.
        EXPECT_EQ(Run(Put(c.name, c.file) + " " + (dir_ / "x.png").string()), 1);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_NE(output.find("Image not loaded (image null)"), std::string::npos) << output;
        EXPECT_NE(output.find("returned -2"), std::string::npos) << output;
    }
    // A missing file reports -3 instead of -2; only that number is checked here.
    EXPECT_EQ(Run((dir_ / "missing.bmp").string() + " " + (dir_ / "x.png").string()), 1);
    EXPECT_NE(output.find("returned -3"), std::string::npos) << output;
}

TEST_F(CwtoolImageTest, FromASequenceTakesTheEmbeddedPicture) {
    const Pixels embedded = Pattern(6, 4);
    // The disk file is a solid 0xFF00FF fill, so the output shows at once whether the embedded
    // picture or the disk file was read.
    const std::string disk = Put("logo.bmp", Bmp24(6, 4, Pixels(24, 0xFF00FF)).Build());
    const std::string sequence = (dir_ / "seq.cwk").string();
    {
        // The braces end file's scope before cwtool opens the sequence.
        TBlockFile file;
        ASSERT_EQ(file.OpenWrite(sequence.c_str()), 1);
        TBlockFile::Add(new THeaderBlock(&file));
        auto* block = new TDataBlock(&file);
        // snprintf cuts the path to fit name and NUL-terminates it.
        std::snprintf(block->name, sizeof block->name, "%s", disk.c_str());
        block->data = Bmp24(6, 4, embedded).Build();
        block->dataLength = static_cast<int32_t>(block->data.size());
        block->hasData = true;
        TBlockFile::Add(block);
        ASSERT_NE(file.WriteAll(), 0);
    }
    const std::string out = (dir_ / "logo.png").string();
    // With --from, the block named by the disk path is read instead of the file on disk.
    ASSERT_EQ(Run(disk + " " + out + " --from " + sequence), 0) << output;
    Png png;
    ASSERT_TRUE(ReadPng(out, &png));
    EXPECT_EQ(png.samples, Rgb(embedded));

    // Without --from, the same name reads the magenta disk file.
    ASSERT_EQ(Run(disk + " " + out), 0) << output;
    ASSERT_TRUE(ReadPng(out, &png));
    EXPECT_EQ(png.samples, Rgb(Pixels(24, 0xFF00FF)));
}

}  // namespace
