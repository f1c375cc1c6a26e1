// Small pictures made in memory: BMP files written byte by byte, JPEG files
// through libjpeg's compressor, and libjpeg's own decode as the reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace fixtures {

using Bytes = std::vector<uint8_t>;
using Pixels = std::vector<uint32_t>;  // 0x00RRGGBB, rows from the top

// Writes the low 16 bits of v little-endian, low byte first, and drops any higher bits, so
// Put16(b, 0x12345) appends 0x45 then 0x23.
inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Little-endian as two halves, so 0x11223344 is appended as 44 33 22 11.
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Describes a BMP file field by field; Build lays it out as a 14-byte file header, an info header
// of infoSize bytes, the palette, the gap and the pixel data. Any field may be set to a value a
// well-formed file would not hold.
struct Bmp {
    int32_t width = 1;
    int32_t height = 1;  // negative: rows stored top-down
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    // 12 selects the core header with 16-bit fields; any other value writes the 40-byte layout,
    // and values above 40 add filler bytes after it.
    uint32_t infoSize = 40;
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> palette;  // entries written after the info header
    // Counted into the offset, so the pixel data still starts where the offset field says.
    Bytes gap;                      // bytes between palette and pixel data
    Bytes pixelData;                // as stored
    // When false the offset field is written as 0, while the file-size field still counts the real
    // offset.
    bool honestOffset = true;       // pixel-data offset field points at the data

    Bytes Build() const {
        Bytes b;
        // With the defaults (no palette, no gap) this is 14 + 40 = 54; an 8-bit file with 256
        // palette entries gives 54 + 1024 = 1078.
        const uint32_t offset = 14 + infoSize + static_cast<uint32_t>(palette.size()) * 4 +
                                static_cast<uint32_t>(gap.size());
        b.push_back('B');
        b.push_back('M');
        // File-size field: everything before the pixels plus the stored pixel bytes.
        Put32(b, offset + static_cast<uint32_t>(pixelData.size()));
        Put32(b, 0);
        Put32(b, honestOffset ? offset : 0);
        Put32(b, infoSize);
        if (infoSize == 12) {  // OS/2 core header
            // The core header stores width and height in 16 bits, so Put16 keeps only the low
            // half; a height of -2 is written as 0xFFFE.
            Put16(b, static_cast<uint32_t>(width));
            Put16(b, static_cast<uint32_t>(height));
            Put16(b, 1);
            Put16(b, bitCount);
        } else {
            Put32(b, static_cast<uint32_t>(width));
            Put32(b, static_cast<uint32_t>(height));
            Put16(b, 1);
            Put16(b, bitCount);
            Put32(b, compression);
            // Image-size field, counting the row padding that StoreRows adds.
            Put32(b, static_cast<uint32_t>(pixelData.size()));
            // Horizontal, then vertical resolution in pixels per metre.
            Put32(b, 2835);
            Put32(b, 2835);
            Put32(b, coloursUsed);
            Put32(b, 0);
            // The filler byte for offset i is 0xA0 + i kept to 8 bits, so a 108-byte header gets
            // 0xC8 at offset 40 and wraps round to 0x0B at offset 107.
            for (uint32_t i = 40; i < infoSize; ++i) b.push_back(static_cast<uint8_t>(0xA0 + i));
        }
        // Each entry goes out as 4 little-endian bytes, so 0x00RRGGBB lands as blue, green, red,
        // 0.
        for (uint32_t entry : palette) Put32(b, entry);
        b.insert(b.end(), gap.begin(), gap.end());
        b.insert(b.end(), pixelData.begin(), pixelData.end());
        return b;
    }
};

// Stored rows (bottom-up unless topDown), each padded to 4 bytes.
inline Bytes StoreRows(const std::vector<Bytes>& rowsTopFirst, bool topDown = false) {
    Bytes out;
    for (size_t i = 0; i < rowsTopFirst.size(); ++i) {
        // Bottom-up storage takes the last top-first row first, since a positive-height BMP stores
        // its bottom row first.
        const Bytes& row = rowsTopFirst[topDown ? i : rowsTopFirst.size() - 1 - i];
        out.insert(out.end(), row.begin(), row.end());
        // Pads with 0xEE from the row's length up to the next multiple of 4. A 3-pixel 24-bit row
        // of 9 bytes gets 3 pad bytes; a 12-byte row gets none.
        for (size_t pad = row.size(); pad % 4 != 0; ++pad) out.push_back(0xEE);
    }
    return out;
}

// A 24-bit BMP of the given pixels.
inline Bmp Bmp24(int32_t width, int32_t height, const Pixels& pixels, bool topDown = false) {
    std::vector<Bytes> rows;
    for (int32_t y = 0; y < height; ++y) {
        Bytes row;
        for (int32_t x = 0; x < width; ++x) {
            // pixels must hold width * height entries, row-major from the top.
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            // A 24-bit BMP stores each pixel as blue, green, red.
            row.push_back(static_cast<uint8_t>(p));
            row.push_back(static_cast<uint8_t>(p >> 8));
            row.push_back(static_cast<uint8_t>(p >> 16));
        }
        rows.push_back(row);
    }
    Bmp bmp;
    bmp.width = width;
    // A negative height marks the rows as stored top-down.
    bmp.height = topDown ? -height : height;
    bmp.pixelData = StoreRows(rows, topDown);
    return bmp;
}

// An 8-bit uncompressed BMP of palette indices.
inline Bmp Bmp8(int32_t width, int32_t height, const Bytes& indices,
                const std::vector<uint32_t>& palette, uint32_t coloursUsed, bool topDown = false) {
    std::vector<Bytes> rows;
    // indices holds width bytes per row with no padding, top row first; StoreRows adds the
    // padding.
    for (int32_t y = 0; y < height; ++y)
        rows.emplace_back(indices.begin() + static_cast<long>(y) * width,
                          indices.begin() + static_cast<long>(y + 1) * width);
    Bmp bmp;
    bmp.width = width;
    bmp.height = topDown ? -height : height;
    bmp.bitCount = 8;
    // Set apart from the palette's size, so the field and the written entries can disagree.
    bmp.coloursUsed = coloursUsed;
    bmp.palette = palette;
    bmp.pixelData = StoreRows(rows, topDown);
    return bmp;
}

// A test pattern with distinct colours.
inline Pixels Pattern(int32_t width, int32_t height) {
    Pixels p(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(
                ((x * 37 + 11) & 0xFF) << 16 | ((y * 53 + 7) & 0xFF) << 8 | ((x * y + 3) & 0xFF));
    return p;
}

// A JPEG of an RGB (or, with components 1, grey) test picture.
inline Bytes EncodeJpeg(int width, int height, bool progressive, int components = 3,
                        int quality = 90) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // With the standard error manager, a fatal libjpeg error ends the program instead of returning
    // here.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows the output buffer; out and size hold the result only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    // Only 3 components go in as RGB; any other count is declared greyscale.
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // jpeg_set_defaults reads in_color_space, so it has to come after that field is set.
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    Bytes row(static_cast<size_t>(width) * components);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                row[static_cast<size_t>(x) * components + c] =
                    static_cast<uint8_t>((x * 7 + y * 3 + c * 85) ^ (x * y));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copied out before the compressor is destroyed and the buffer is freed.
    Bytes result(out, out + size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return result;
}

// libjpeg's own decode of the bytes, as 0x00RRGGBB pixels.
inline Pixels DecodeJpegReference(const Bytes& jpeg, int* width, int* height) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    // The output size and component count are known only after jpeg_start_decompress.
    jpeg_start_decompress(&cinfo);
    *width = static_cast<int>(cinfo.output_width);
    *height = static_cast<int>(cinfo.output_height);
    Pixels pixels;
    Bytes row(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        for (size_t x = 0; x < cinfo.output_width; ++x)
            pixels.push_back(static_cast<uint32_t>(row[x * 3]) << 16 | row[x * 3 + 1] << 8 |
                             row[x * 3 + 2]);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}

// Returns true only if every byte was written and the close succeeded. The file is closed even
// after a short write.
inline bool WriteFile(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace fixtures
