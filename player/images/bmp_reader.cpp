/*
 * Decodes a Windows BMP from a stream bounded to limit bytes into a DecodedImage of 32-bit pixels.
 * ReadBmp checks the "BM" signature and the info header's size. It then checks bit depth,
 * compression and dimensions, reads the 8-bit palette, moves to the pixel data, and hands over to
 * ReadUncompressed (24-bit, or 8-bit uncompressed) or to ReadRle8. Every failure goes through
 * Fail, which empties the image and shows a notice. The one exception is a missing signature,
 * which fails silently. Pixels keep the file's byte order: blue in the low byte, then green, then
 * red.
 */
#include "bmp_reader.h"

#include <algorithm>
#include <vector>

#include "bounded_stream.h"
#include "platform/ui/message_box.h"

namespace {

constexpr char kNotWindows[] = "OS/2 bitmaps are not supported.";
constexpr char kUnrecognized[] = "Unrecognized bitmap format! (only 24 and 8 bit implemented)";
constexpr char kCutShort[] = "The bitmap file is cut short.";
constexpr char kBadSize[] = "The bitmap's width and height must be 1 to 16384 pixels.";
constexpr char kBadPalette[] = "The bitmap's palette has more than 256 colours.";
constexpr char kNoMemory[] = "Not enough memory for the bitmap.";

constexpr int64_t kFileHeaderSize = 14;
constexpr int32_t kRleEndOfLine = 0;
constexpr int32_t kRleEndOfBitmap = 1;
constexpr int32_t kRleDelta = 2;

// Assembles little-endian fields byte by byte, so the host's byte order does not matter.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Returns false so that callers can write return Fail(...); a null message shows no notice.
bool Fail(DecodedImage* image, const char* message) {
    image->Reset();
    if (message) ShowNotice(message);
    return false;
}

struct BmpLayout {
    int32_t width = 0;
    int32_t rows = 0;
    bool topDown = false;
    int32_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t palette[256] = {};

    // Image row of the stored row i.
    int32_t ImageRow(int64_t i) const { return static_cast<int32_t>(topDown ? i : rows - 1 - i); }
};

bool ReadUncompressed(BoundedStream& in, const BmpLayout& bmp, DecodedImage* image) {
    const int64_t rowBytes = static_cast<int64_t>(bmp.width) * (bmp.bitCount / 8);
    // Stored rows are padded to a multiple of 4 bytes. For example, width 5 at 24 bits is 15
    // bytes, padded to 16.
    const int64_t stride = (rowBytes + 3) & ~int64_t{3};
    // The last row's padding may be missing; its pixels may not.
    if (in.Remaining() < stride * (bmp.rows - 1) + rowBytes) return Fail(image, kCutShort);
    if (!image->Allocate(bmp.width, bmp.rows)) return Fail(image, kNoMemory);

    std::vector<uint8_t> row(static_cast<size_t>(stride));
    for (int32_t i = 0; i < bmp.rows; ++i) {
        // ReadSome lets the last row arrive without its padding; only a shortfall in pixel bytes
        // fails.
        const size_t got = in.ReadSome(row.data(), static_cast<size_t>(stride));
        if (static_cast<int64_t>(got) < rowBytes) return Fail(image, kCutShort);
        uint32_t* out = image->Row(bmp.ImageRow(i));
        const uint8_t* src = row.data();
        if (bmp.bitCount == 24) {
            for (int32_t x = 0; x < bmp.width; ++x, src += 3)
                out[x] = src[0] | static_cast<uint32_t>(src[1]) << 8 |
                         static_cast<uint32_t>(src[2]) << 16;
        } else {
            // Any byte indexes the 256-entry palette; entries past the colours read stay 0.
            for (int32_t x = 0; x < bmp.width; ++x) out[x] = bmp.palette[src[x]];
        }
    }
    return true;
}

// Decodes in stored order from the first pixel on. A row that ends without
// an end-of-line code continues in the next row. Some writers encode each row
// with its padding pixels (up to 3) before the end-of-line: pixels past a
// row's end that end-of-line follows within that padding are dropped.
bool ReadRle8(BoundedStream& in, const BmpLayout& bmp, DecodedImage* image) {
    if (!image->Allocate(bmp.width, bmp.rows)) return Fail(image, kNoMemory);
    const int64_t width = bmp.width;
    const int64_t total = width * bmp.rows;
    // Padding is the number of pixels that make a row a multiple of 4: width 5 gives 3, width 8
    // gives 0.
    const int64_t padding = (4 - width % 4) % 4;
    int64_t position = 0;    // pixel index in stored order
    bool rowFilled = false;  // the last pixel written ended its row
    bool wrapping = false;   // rows have been seen to continue past their end
    uint8_t held[3];
    int64_t heldCount = 0;

    // Pixels past the image's end are ignored. rowFilled records whether this pixel finished a
    // row.
    auto put = [&](uint8_t index) {
        if (position >= total) return;
        image->Row(bmp.ImageRow(position / width))[position % width] = bmp.palette[index];
        ++position;
        rowFilled = position % width == 0;
    };
    auto flushHeld = [&] {
        const int64_t count = heldCount;
        heldCount = 0;
        for (int64_t i = 0; i < count; ++i) put(held[i]);
    };
    // After a full row, until rows are known to wrap, up to padding pixels are held instead of
    // written. An end-of-line among them drops them. One pixel more proves that rows wrap, so the
    // held pixels and that pixel go to the next row, and later rows are not held. For example,
    // width 5: if 5 pixels and then 3 more arrive before an end-of-line, the 3 are dropped; a 4th
    // instead flushes all four.
    auto pixel = [&](uint8_t index) {
        if (rowFilled && !wrapping) {
            if (heldCount < padding) {
                held[heldCount++] = index;
                return;
            }
            wrapping = true;
            flushHeld();
        }
        put(index);
    };

    uint8_t literal[256];
    while (position < total) {
        uint8_t code[2];
        if (!in.Read(code, 2)) return Fail(image, kCutShort);
        // A nonzero first byte is a run: code[1] repeated code[0] times.
        if (code[0] > 0) {
            for (int32_t i = 0; i < code[0] && position < total; ++i) pixel(code[1]);
            continue;
        }
        switch (code[1]) {
            case kRleEndOfLine:
                heldCount = 0;
                // Moves to the start of the next row unless the row just ended exactly, when
                // position is already there. For example, width 5 and position 7 goes to 10.
                if (!rowFilled && position % width != 0) position += width - position % width;
                rowFilled = false;
                break;
            case kRleEndOfBitmap:
                // An end-of-bitmap code ends decoding successfully even when pixels remain unset.
                return true;
            case kRleDelta: {
                uint8_t delta[2];
                if (!in.Read(delta, 2)) return Fail(image, kCutShort);
                // Held pixels are written before the jump. The delta moves delta[0] pixels right
                // and delta[1] rows on in stored order, and may pass the end, which ends the loop.
                flushHeld();
                position += delta[0] + static_cast<int64_t>(delta[1]) * width;
                rowFilled = false;
                break;
            }
            default: {
                // Absolute mode: count literal indexes padded to an even length. The pad byte is
                // read with ReadSome, so a missing final pad is tolerated.
                const int32_t count = code[1];
                if (!in.Read(literal, static_cast<size_t>(count))) return Fail(image, kCutShort);
                if (count & 1) in.ReadSome(literal + count, 1);
                for (int32_t i = 0; i < count && position < total; ++i) pixel(literal[i]);
                break;
            }
        }
    }
    return true;
}

}  // namespace

bool ReadBmp(FILE* stream, int64_t limit, DecodedImage* image) {
    image->Reset();
    BoundedStream in(stream, limit);

    uint8_t fileHeader[kFileHeaderSize];
    const size_t got = in.ReadSome(fileHeader, sizeof fileHeader);
    // A stream not starting with "BM" is not treated as a bitmap, so no notice is shown.
    if (got < 2 || fileHeader[0] != 'B' || fileHeader[1] != 'M') return Fail(image, nullptr);
    if (got < sizeof fileHeader) return Fail(image, kCutShort);

    uint8_t sizeField[4];
    if (!in.Read(sizeField, 4)) return Fail(image, kCutShort);
    // The Windows header and its longer versions 4 and 5; the fields read
    // here are the same in all three.
    const uint32_t infoSize = Le32(sizeField);
    // Any other size, including the short OS/2 header, is refused with a notice.
    if (infoSize != 40 && infoSize != 108 && infoSize != 124) return Fail(image, kNotWindows);

    uint8_t info[36];
    // The 36 bytes after the size field complete the 40-byte header; the rest of a longer header
    // is skipped.
    if (!in.Read(info, sizeof info) || !in.Skip(infoSize - 40)) return Fail(image, kCutShort);
    BmpLayout bmp;
    // The offsets are the header's own offsets less the 4-byte size field already read: width 4,
    // height 8, bit count 14, compression 16, colours used 32.
    const int32_t width = static_cast<int32_t>(Le32(info + 0));
    const int32_t height = static_cast<int32_t>(Le32(info + 4));
    bmp.bitCount = Le16(info + 10);
    bmp.compression = Le32(info + 12);
    const uint32_t coloursUsed = Le32(info + 28);

    const bool rle = bmp.bitCount == 8 && bmp.compression == 1;
    if (bmp.bitCount != 24 && !(bmp.bitCount == 8 && (bmp.compression == 0 || rle)))
        return Fail(image, kUnrecognized);
    // A negative height marks a top-down bitmap. Bounding it below by -kMaxPictureSide also keeps
    // its negation from overflowing.
    if (width < 1 || width > kMaxPictureSide || height == 0 || height < -kMaxPictureSide ||
        height > kMaxPictureSide)
        return Fail(image, kBadSize);
    bmp.width = width;
    bmp.topDown = height < 0;
    bmp.rows = bmp.topDown ? -height : height;

    int64_t consumed = kFileHeaderSize + infoSize;
    if (bmp.bitCount == 8) {
        if (coloursUsed > 256) return Fail(image, kBadPalette);
        // A colours-used value of 0 means the full 256 entries.
        const uint32_t entries = coloursUsed == 0 ? 256 : coloursUsed;
        uint8_t raw[256 * 4];
        if (!in.Read(raw, entries * 4)) return Fail(image, kCutShort);
        for (uint32_t i = 0; i < entries; ++i) bmp.palette[i] = Le32(raw + i * 4);
        // consumed counts the bytes from the file's start to the end of the palette.
        consumed += entries * 4;
    }

    // Pixel data starts at the file header's offset when that lies past the
    // palette (writers may leave a gap), else right after the palette.
    const int64_t pixelOffset = Le32(fileHeader + 10);
    // The offset is followed only when it lies ahead of consumed and within limit; otherwise
    // reading goes on right after the palette.
    if (pixelOffset > consumed && pixelOffset < limit) in.Skip(pixelOffset - consumed);

    return rle ? ReadRle8(in, bmp, image) : ReadUncompressed(in, bmp, image);
}
