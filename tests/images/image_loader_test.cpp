/*
 * Tests LoadImage, which decodes BMP and JPEG files into a caller's 32-bit buffer and then scales,
 * crops or converts them to grey according to its flags. Failures come back as result codes and
 * message boxes. The Load helper records the boxes shown during a single call and checks each
 * one's caption and style. EmbeddedPictureTest writes a sequence file whose data blocks hold
 * pictures and installs it as the current picture source, so names are looked up there before the
 * disk. TearDown clears that source so it cannot serve names in a later test. ImageFilter's output
 * is checked byte by byte.
 */
#include "player/images/image_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "player/sequence/block_file.h"
#include "plugin_interface/plugin_interface.h"
#include "tests/images/test_support.h"

namespace {

using namespace fixtures;

// These are the texts LoadImage shows. A decode failure shows any reader-specific text first and
// kImageNull last, while a file that won't open shows none.
constexpr char kImageNull[] = "Image not loaded (image null)";
constexpr char kOs2[] = "OS/2 bitmaps are not supported.";
constexpr char kUnrecognized[] = "Unrecognized bitmap format! (only 24 and 8 bit implemented)";
constexpr char kCutShort[] = "The bitmap file is cut short.";

// Expected grey byte: the truncated mean of the three channels. For example, 0xFF0000 gives 255 /
// 3 = 85.
uint8_t Grey(uint32_t p) {
    return static_cast<uint8_t>(((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16)) / 3);
}

class LoadImageTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(testing::TempDir()) /
               ("cw_images_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // Clearing the source here stops a sequence installed by EmbeddedPictureTest from serving
        // names in the next test.
        SetCurrentPictureSource(nullptr);
        std::filesystem::remove_all(dir_);
    }

    // Parent folders in name are created, so a name like "scene/IMAGE1.BMP" works.
    std::string Put(const std::string& name, const Bytes& bytes) {
        const std::string path = (dir_ / name).string();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }

    // LoadImage with the messages it shows.
    int32_t Load(uint32_t* dest, int32_t width, int32_t height, const std::string& name,
                 int32_t flags) {
        // The boxes are recorded only while scope lives, which is this one LoadImage call.
        // messages is cleared and refilled, so it holds only this call's texts, and each must use
        // the application title and MB_OK.
        RecordingMessageBoxes boxes;
        ScopedMessageBoxes scope(&boxes);
        const int32_t result = LoadImage(dest, width, height, name.c_str(), flags);
        messages.clear();
        for (const auto& entry : boxes.entries) {
            messages.push_back(entry.text);
            EXPECT_EQ(entry.caption, ApplicationTitle());
            EXPECT_EQ(entry.style, MB_OK);
        }
        return result;
    }

    std::filesystem::path dir_;
    std::vector<std::string> messages;
};

TEST_F(LoadImageTest, ScaleTakesEverySecondPixelOfEverySecondRow) {
    const Pixels picture = Pattern(640, 480);
    const std::string path = Put("big.bmp", Bmp24(640, 480, picture).Build());
    // The 0xDEADBEEF fill shows any pixel the loader did not write.
    std::vector<uint32_t> dest(320 * 240, 0xDEADBEEF);
    ASSERT_EQ(Load(dest.data(), 320, 240, path, LOAD_IMAGE_SCALE), LOAD_IMAGE_OK);
    EXPECT_TRUE(messages.empty());
    // Halving 640x480 to 320x240 takes source pixel (2x, 2y). For example, dest (3, 1) is source
    // (6, 2).
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(dest[y * 320 + x], picture[(2 * y) * 640 + 2 * x]) << x << "," << y;
}

TEST_F(LoadImageTest, ScaleUpRepeatsPixels) {
    const Pixels picture = Pattern(2, 2);
    const std::string path = Put("small.bmp", Bmp24(2, 2, picture).Build());
    std::vector<uint32_t> dest(4 * 4);
    ASSERT_EQ(Load(dest.data(), 4, 4, path, LOAD_IMAGE_SCALE), LOAD_IMAGE_OK);
    // Doubling 2x2 to 4x4 repeats each pixel over a 2x2 block. For example, dest (3, 1) takes
    // source (1, 0).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dest[y * 4 + x], picture[(y / 2) * 2 + x / 2]);
}

TEST_F(LoadImageTest, CropCopiesTheTopLeftAndZeroFillsTheRest) {
    const Pixels small = Pattern(100, 50);
    const Pixels big = Pattern(640, 480);
    const std::string smallPath = Put("small.bmp", Bmp24(100, 50, small).Build());
    const std::string bigPath = Put("big.bmp", Bmp24(640, 480, big).Build());
    // Crop wins over scale.
    for (int32_t flags : {int32_t{LOAD_IMAGE_CROP}, LOAD_IMAGE_CROP | LOAD_IMAGE_SCALE}) {
        SCOPED_TRACE(flags);
        std::vector<uint32_t> dest(320 * 240, 0xDEADBEEF);
        // The 100x50 picture lands at the top left. Every other pixel of the 320x240 buffer is set
        // to 0, overwriting the fill.
        ASSERT_EQ(Load(dest.data(), 320, 240, smallPath, flags), LOAD_IMAGE_OK);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(dest[y * 320 + x], x < 100 && y < 50 ? small[y * 100 + x] : 0u)
                    << x << "," << y;
        // The larger picture is cut to its top-left 320x240 with no scaling.
        ASSERT_EQ(Load(dest.data(), 320, 240, bigPath, flags), LOAD_IMAGE_OK);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) ASSERT_EQ(dest[y * 320 + x], big[y * 640 + x]);
    }
}

TEST_F(LoadImageTest, GreyWritesOneBytePerPixel) {
    const Pixels picture = Pattern(640, 480);
    const std::string path = Put("big.bmp", Bmp24(640, 480, picture).Build());
    const Pixels extremes = {0xFFFFFF, 0x000000, 0x010203, 0xFF0000, 0x00FEFF, 0x808080};
    const std::string extremesPath = Put("extremes.bmp", Bmp24(6, 1, extremes).Build());

    std::vector<uint32_t> dest(320 * 240, 0xA5A5A5A5);
    ASSERT_EQ(Load(dest.data(), 320, 240, path, LOAD_IMAGE_GREY | LOAD_IMAGE_SCALE), LOAD_IMAGE_OK);
    // Grey output is one byte per pixel, so the buffer is read as bytes: 320x240 bytes cover only
    // a quarter of dest.
    const auto* bytes = reinterpret_cast<const uint8_t*>(dest.data());
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(bytes[y * 320 + x], Grey(picture[(2 * y) * 640 + 2 * x]));
    // width x height bytes, nothing past them.
    for (size_t i = 320 * 240; i < dest.size() * 4; ++i) ASSERT_EQ(bytes[i], 0xA5) << i;

    // Two 32-bit words give 8 bytes: the six grey bytes of the 6x1 picture, then two that must
    // stay 0xA5. For example, 0x00FEFF gives (255 + 254 + 0) / 3 = 169.
    std::vector<uint32_t> small(2, 0xA5A5A5A5);
    ASSERT_EQ(Load(small.data(), 6, 1, extremesPath, LOAD_IMAGE_GREY | LOAD_IMAGE_CROP),
              LOAD_IMAGE_OK);
    const auto* greyBytes = reinterpret_cast<const uint8_t*>(small.data());
    EXPECT_EQ(std::vector<uint8_t>(greyBytes, greyBytes + 8),
              (std::vector<uint8_t>{255, 0, 2, 85, 169, 128, 0xA5, 0xA5}));
}

TEST_F(LoadImageTest, WithoutCopyFlagsNothingIsCopied) {
    const std::string path = Put("small.bmp", Bmp24(2, 2, Pattern(2, 2)).Build());
    std::vector<uint32_t> dest(4, 0xDEADBEEF);
    // With neither scale nor crop the load still returns OK, but dest keeps every original word.
    ASSERT_EQ(Load(dest.data(), 2, 2, path, 0), LOAD_IMAGE_OK);
    EXPECT_EQ(dest, std::vector<uint32_t>(4, 0xDEADBEEF));
}

// The kind is taken from the last three characters of the name, compared without case. That is why
// "picture.jpeg" in the failure cases is not read as a JPEG.
TEST_F(LoadImageTest, TypeIsTheLastThreeCharactersInAnyCase) {
    const Pixels picture = Pattern(3, 2);
    const Bytes jpeg = EncodeJpeg(3, 2, false);
    int w = 0, h = 0;
    const Pixels jpegPixels = DecodeJpegReference(jpeg, &w, &h);
    struct Case {
        std::string name;
        Bytes bytes;
        Pixels expected;
    };
    for (const Case& c : {Case{"a.BMP", Bmp24(3, 2, picture).Build(), picture},
                          Case{"b.bMp", Bmp24(3, 2, picture).Build(), picture},
                          Case{"c.jpg", jpeg, jpegPixels}, Case{"d.JpG", jpeg, jpegPixels}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> dest(6);
        // Cropping at the picture's own size copies it unchanged, so the expected pixels are the
        // source or reference decode.
        ASSERT_EQ(Load(dest.data(), 3, 2, Put(c.name, c.bytes), LOAD_IMAGE_CROP), LOAD_IMAGE_OK);
        EXPECT_EQ(dest, c.expected);
    }
}

// A name that exists is used as written. Only when it is missing is the folder searched ignoring
// case, and only a single match is accepted.
TEST_F(LoadImageTest, ANameIsMatchedIgnoringCaseOnlyWhenItDoesNotExist) {
    const Pixels red(4, 0xFF0000), blue(4, 0x0000FF);
    Put("scene/IMAGE1.BMP", Bmp24(2, 2, red).Build());
    Put("scene/Two.bmp", Bmp24(2, 2, red).Build());
    Put("scene/two.BMP", Bmp24(2, 2, blue).Build());
    const std::string folder = (dir_ / "scene").string() + "/";
    const struct {
        std::string name;
        int32_t result;
        Pixels expected;
    } cases[] = {
        {"image1.bmp", LOAD_IMAGE_OK, red},      // the one match
        {"IMAGE1.BMP", LOAD_IMAGE_OK, red},      // as written
        {"two.BMP", LOAD_IMAGE_OK, blue},        // as written, though two match
        {"TWO.bmp", LOAD_IMAGE_NOT_OPENED, {}},  // two match: none is taken
        {"image2.bmp", LOAD_IMAGE_NOT_OPENED, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> dest(4, 0);
        EXPECT_EQ(Load(dest.data(), 2, 2, folder + c.name, LOAD_IMAGE_CROP), c.result);
        if (c.result == LOAD_IMAGE_OK) {
            EXPECT_EQ(dest, c.expected);
        }
    }
}

TEST_F(LoadImageTest, FailuresReturnTheirResultAndMessages) {
    Bmp os2 = Bmp24(2, 2, Pattern(2, 2));
    os2.infoSize = 12;
    Bmp sixteen = Bmp24(2, 2, Pattern(2, 2));
    sixteen.bitCount = 16;
    Bytes cutBmp = Bmp24(4, 4, Pattern(4, 4)).Build();
    cutBmp.resize(cutBmp.size() - 10);
    Bytes badMagic = Bmp24(2, 2, Pattern(2, 2)).Build();
    badMagic[0] = 'X';
    const Bytes jpeg = EncodeJpeg(8, 8, false);
    Bytes cutJpeg = jpeg;
    cutJpeg.resize(jpeg.size() / 2);

    struct Case {
        std::string name;
        const Bytes* bytes;  // null: no such file
        int32_t result;
        std::vector<std::string> messages;
    };
    const Bytes os2Bytes = os2.Build();
    const Bytes sixteenBytes = sixteen.Build();
    const Bytes grey = EncodeJpeg(8, 8, false, 1);
    const std::vector<Case> cases = {
        {"missing.bmp", nullptr, LOAD_IMAGE_NOT_OPENED, {}},
        {"missing.jpg", nullptr, LOAD_IMAGE_NOT_OPENED, {}},
        {"picture.jpeg", &jpeg, LOAD_IMAGE_NOT_DECODED, {kImageNull}},
        {"picture.png", &jpeg, LOAD_IMAGE_NOT_DECODED, {kImageNull}},
        {"bad-magic.bmp", &badMagic, LOAD_IMAGE_NOT_DECODED, {kImageNull}},
        {"os2.bmp", &os2Bytes, LOAD_IMAGE_NOT_DECODED, {kOs2, kImageNull}},
        {"rgb16.bmp", &sixteenBytes, LOAD_IMAGE_NOT_DECODED, {kUnrecognized, kImageNull}},
        {"cut.bmp", &cutBmp, LOAD_IMAGE_NOT_DECODED, {kCutShort, kImageNull}},
        {"grey.jpg", &grey, LOAD_IMAGE_NOT_DECODED, {kImageNull}},
        {"cut.jpg", &cutJpeg, LOAD_IMAGE_NOT_DECODED, {kImageNull}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null bytes pointer means nothing is written, so the path names a missing file.
        const std::string path = c.bytes ? Put(c.name, *c.bytes) : (dir_ / c.name).string();
        std::vector<uint32_t> dest(8 * 8, 0xDEADBEEF);
        EXPECT_EQ(Load(dest.data(), 8, 8, path, LOAD_IMAGE_SCALE), c.result);
        EXPECT_EQ(messages, c.messages);
        // Every failure here leaves dest exactly as filled.
        EXPECT_EQ(dest, std::vector<uint32_t>(8 * 8, 0xDEADBEEF));
    }
    // A folder of a picture's name does not open as a file.
    std::filesystem::create_directories(dir_ / "folder.bmp");
    uint32_t one = 0;
    EXPECT_EQ(Load(&one, 1, 1, (dir_ / "folder.bmp").string(), LOAD_IMAGE_SCALE),
              LOAD_IMAGE_NOT_OPENED);
    // As with a missing file, no message is shown.
    EXPECT_TRUE(messages.empty());
}

// ImageFilter returns its buffer and writes 19 bytes: the 18-character filter and its NUL. The
// byte after stays 'x', so nothing more is written.
TEST(ImageFilter, WritesTheFilterAndItsNul) {
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(ImageFilter(buffer), buffer);
    EXPECT_EQ(std::memcmp(buffer, "Images|*.BMP;*.JPG\0", 19), 0);
    EXPECT_EQ(buffer[19], 'x');
}

// A sequence file holding pictures as data blocks.
class EmbeddedPictureTest : public LoadImageTest {
protected:
    // Writes a header block, then one data block per picture in the given order, each carrying its
    // name, bytes and matching dataLength. The file is closed so it can be opened again for
    // reading.
    std::string WriteSequence(const std::vector<std::pair<std::string, Bytes>>& pictures) {
        const std::string path = (dir_ / "sequence.cwk").string();
        TBlockFile file;
        EXPECT_EQ(file.OpenWrite(path.c_str()), 1);
        TBlockFile::Add(new THeaderBlock(&file));
        for (const auto& [name, bytes] : pictures) {
            auto* block = new TDataBlock(&file);
            std::snprintf(block->name, sizeof block->name, "%s", name.c_str());
            block->data = bytes;
            block->dataLength = static_cast<int32_t>(bytes.size());
            block->hasData = true;
            TBlockFile::Add(block);
        }
        EXPECT_NE(file.WriteAll(), 0);
        file.Close();
        return path;
    }

    // The directory must be read before the file is installed as the picture source.
    void OpenSequence(const std::string& path) {
        ASSERT_EQ(sequence_.OpenRead(path.c_str()), 1);
        ASSERT_EQ(sequence_.ReadDirectory(), 1);
        SetCurrentPictureSource(&sequence_);
    }

    // The current source points at this member, so it stays open for the whole test until the base
    // TearDown clears the pointer.
    TBlockFile sequence_;
};

// Each char goes through unsigned char because toupper on a negative char value is undefined.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

TEST_F(EmbeddedPictureTest, EmbeddedPictureComesBeforeTheDisk) {
    const Pixels embedded = Pattern(4, 3);
    const Pixels onDisk(12, 0x123456);
    const std::string diskPath = Put("pics/logo.bmp", Bmp24(4, 3, onDisk).Build());
    const Bytes jpeg = EncodeJpeg(9, 7, true);
    int w = 0, h = 0;
    const Pixels jpegPixels = DecodeJpegReference(jpeg, &w, &h);
    // The first block is named with the disk path in upper case, so finding it by diskPath shows
    // that embedded names match ignoring case.
    OpenSequence(WriteSequence({{Upper(diskPath), Bmp24(4, 3, embedded).Build()},
                                {"Pics/Other.JPG", jpeg},
                                {"after", Bytes(64, 0x42)}}));

    std::vector<uint32_t> dest(12);
    ASSERT_EQ(Load(dest.data(), 4, 3, diskPath, LOAD_IMAGE_SCALE), LOAD_IMAGE_OK);
    EXPECT_EQ(dest, embedded);

    std::vector<uint32_t> jpegDest(9 * 7);
    // No disk file has this name; it is found only in the sequence, again ignoring case.
    ASSERT_EQ(Load(jpegDest.data(), 9, 7, "pics/other.jpg", LOAD_IMAGE_SCALE), LOAD_IMAGE_OK);
    EXPECT_EQ(jpegDest, jpegPixels);

    // Names not embedded come from the disk; without a source, all do.
    const std::string otherDisk = Put("pics/disk.bmp", Bmp24(4, 3, onDisk).Build());
    ASSERT_EQ(Load(dest.data(), 4, 3, otherDisk, LOAD_IMAGE_SCALE), LOAD_IMAGE_OK);
    EXPECT_EQ(dest, onDisk);
    // A name found neither in the sequence nor on disk is not opened.
    EXPECT_EQ(Load(dest.data(), 4, 3, "pics/nowhere.bmp", LOAD_IMAGE_SCALE), LOAD_IMAGE_NOT_OPENED);
    SetCurrentPictureSource(nullptr);
    ASSERT_EQ(Load(dest.data(), 4, 3, diskPath, LOAD_IMAGE_SCALE), LOAD_IMAGE_OK);
    EXPECT_EQ(dest, onDisk);
}

TEST_F(EmbeddedPictureTest, EmbeddedPictureEndsAtItsBlock) {
    // A cut picture followed by another block: the next block's bytes are not
    // read as its pixels.
    Bytes cut = Bmp24(4, 3, Pattern(4, 3)).Build();
    // At 24 bits a 4x3 picture has three 12-byte rows, so this drops one stored row. The following
    // 300-byte block would easily cover it if the read ran past its block.
    cut.resize(cut.size() - 12);
    OpenSequence(WriteSequence({{"cut.bmp", cut}, {"next.bin", Bytes(300, 0x42)}}));
    std::vector<uint32_t> dest(12);
    EXPECT_EQ(Load(dest.data(), 4, 3, "CUT.BMP", LOAD_IMAGE_SCALE), LOAD_IMAGE_NOT_DECODED);
    EXPECT_EQ(messages, (std::vector<std::string>{kCutShort, kImageNull}));
}

}  // namespace
