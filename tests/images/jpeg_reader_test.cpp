/*
 * Checks ReadJpeg, run through RunReader, in four ways. Its pixels must match libjpeg's own decode
 * for baseline and progressive files of several sizes. Greyscale, empty, foreign and cut files
 * must be refused silently. A missing end marker must be tolerated. A read must stop within its
 * byte limit even when more data follows.
 */
#include "player/images/jpeg_reader.h"

#include <gtest/gtest.h>

#include "tests/images/test_support.h"

namespace {

using namespace fixtures;

// Passes the file, a byte limit and trailing bytes to RunReader with ReadJpeg. By default the
// limit is -1 and there is no trailer.
ReadResult Read(const Bytes& file, int64_t limit = -1, const Bytes& trailer = {}) {
    return RunReader(ReadJpeg, file, limit, trailer);
}

TEST(ReadJpeg, MatchesLibjpegsOwnDecode) {
    struct Size {
        int width, height;
    };
    for (bool progressive : {false, true}) {
        // The sizes run from 1x1 to widths like 37 and 321, which are not multiples of 8 or 16, so
        // partial blocks at the right and bottom edges are decoded too.
        for (const Size s : {Size{1, 1}, Size{37, 23}, Size{64, 48}, Size{321, 17}}) {
            SCOPED_TRACE(testing::Message() << (progressive ? "progressive " : "baseline ")
                                            << s.width << "x" << s.height);
            const Bytes jpeg = EncodeJpeg(s.width, s.height, progressive);
            int width = 0, height = 0;
            const Pixels reference = DecodeJpegReference(jpeg, &width, &height);
            const ReadResult r = Read(jpeg);
            ASSERT_TRUE(r.ok);
            EXPECT_TRUE(r.messages.empty());
            EXPECT_EQ(r.image.width, s.width);
            EXPECT_EQ(r.image.height, s.height);
            // The pixels must equal the reference decode exactly, not just approximately.
            EXPECT_EQ(ImagePixels(r.image), reference);
        }
    }
}

TEST(ReadJpeg, RefusesGreyAndDamagedFiles) {
    const Bytes good = EncodeJpeg(40, 30, false);
    const Bytes progressive = EncodeJpeg(40, 30, true);
    auto cut = [](Bytes b, size_t size) {
        b.resize(size);
        return b;
    };
    struct Case {
        const char* name;
        Bytes file;
    };
    const std::vector<Case> cases = {
        {"greyscale", EncodeJpeg(16, 16, false, 1)},
        {"greyscale progressive", EncodeJpeg(16, 16, true, 1)},
        {"empty", {}},
        {"not a JPEG", Bytes(200, 0x42)},
        {"cut in the header", cut(good, 40)},
        {"cut in the scan", cut(good, good.size() / 2)},
        {"progressive cut in a later scan", cut(progressive, progressive.size() * 3 / 4)},
    };
    // Every case must fail with an empty image and no messages; the reader itself shows nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult r = Read(c.file);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.image.Empty());
        EXPECT_TRUE(r.messages.empty());
    }
}

TEST(ReadJpeg, AcceptsAMissingEndMarker) {
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const Bytes jpeg = EncodeJpeg(40, 30, progressive);
        ASSERT_EQ(jpeg[jpeg.size() - 1], JPEG_EOI);
        int width = 0, height = 0;
        const Pixels reference = DecodeJpegReference(jpeg, &width, &height);
        // Drops the final two bytes, the end-of-image marker whose last byte the assertion above
        // checked.
        const ReadResult r = Read(Bytes(jpeg.begin(), jpeg.end() - 2));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(ImagePixels(r.image), reference);
    }
}

TEST(ReadJpeg, ReadsNoFurtherThanItsLimit) {
    const Bytes jpeg = EncodeJpeg(40, 30, false);
    const Bytes more = jpeg;  // a whole second picture after the first
    const ReadResult whole = Read(jpeg, -1, more);
    EXPECT_TRUE(whole.ok);
    // Although a whole second picture follows, the read stops inside the first.
    EXPECT_LE(whole.endPosition, static_cast<long>(jpeg.size()));

    const int64_t half = static_cast<int64_t>(jpeg.size() / 2);
    // With the limit at half the file, for example 300 bytes of a 600-byte JPEG, the read fails
    // and its position stays at or before the limit.
    const ReadResult shortened = Read(jpeg, half, more);
    EXPECT_FALSE(shortened.ok);
    EXPECT_LE(shortened.endPosition, half);
}

}  // namespace
