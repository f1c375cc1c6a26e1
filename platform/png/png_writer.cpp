/*
 * Writes 8-bit RGB or grey PNG files through libpng. The public calls build a table of row
 * pointers into the caller's bytes; WritePngRgb first packs the 0x00RRGGBB words into a temporary
 * RGB buffer. Write opens the file, runs the libpng steps in WriteRows, then frees libpng's
 * structures and closes the file whether or not the steps succeeded. libpng reports errors by
 * longjmp back to the setjmp in WriteRows, which is why those steps sit in a frame of their own.
 */
#include "platform/png/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

// Holds the inputs and the handles WriteRows makes, in Write's frame, so that Write can still
// release them after a longjmp.
struct PngJob {
    const char* path;
    int32_t width;
    int32_t height;
    int colourType;
    const std::vector<png_bytep>* rows;
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// Nothing with a destructor lives in this frame: libpng leaves it by longjmp.
bool WriteRows(PngJob& job) {
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!job.png) return false;
    job.info = png_create_info_struct(job.png);
    if (!job.info) return false;
    // Nonzero when libpng jumps back from an error in any later call; png and info are still set
    // then, for Write to destroy.
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_init_io(job.png, job.file);
    png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(job.width),
                 static_cast<png_uint_32>(job.height), 8, job.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job.png, job.info);
    png_write_image(job.png, const_cast<png_bytepp>(job.rows->data()));
    png_write_end(job.png, nullptr);
    return true;
}

bool Write(const std::string& path, int32_t width, int32_t height, int colourType,
           const std::vector<png_bytep>& rows, std::string* error) {
    if (width < 1 || height < 1) {
        *error = "nothing to write (empty picture)";
        return false;
    }
    PngJob job{path.c_str(), width, height, colourType, &rows};
    job.file = std::fopen(path.c_str(), "wb");
    if (!job.file) {
        *error = "cannot open " + path + " for writing";
        return false;
    }
    bool ok = WriteRows(job);
    // A null pointer-to-pointer skips a structure that was never made.
    png_destroy_write_struct(job.png ? &job.png : nullptr, job.info ? &job.info : nullptr);
    // A failing fclose can mean buffered data never reached the disk, so it fails the write as
    // well.
    if (std::fclose(job.file) != 0) ok = false;
    if (!ok) *error = "cannot write " + path;
    return ok;
}

}  // namespace

bool WritePngRgb(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height,
                 std::string* error) {
    // Negative sizes count as zero, so the buffer stays empty and Write reports the empty picture.
    const size_t count = static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0);
    std::vector<png_byte> rgb(count * 3);
    for (size_t i = 0; i < count; ++i) {
        // The top byte is dropped: 0x00112233 becomes the bytes 0x11, 0x22, 0x33.
        rgb[i * 3 + 0] = static_cast<png_byte>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<png_byte>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<png_byte>(pixels[i]);
    }
    return WritePngRgbBytes(path, rgb.data(), width, height, error);
}

bool WritePngRgbBytes(const std::string& path, const uint8_t* rgb, int32_t width, int32_t height,
                      std::string* error) {
    std::vector<png_bytep> rows(static_cast<size_t>(height > 0 ? height : 0));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(rgb) + y * static_cast<size_t>(width) * 3;
    return Write(path, width, height, PNG_COLOR_TYPE_RGB, rows, error);
}

bool WritePngGrey(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                  std::string* error) {
    std::vector<png_bytep> rows(static_cast<size_t>(height > 0 ? height : 0));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(pixels) + y * static_cast<size_t>(width);
    return Write(path, width, height, PNG_COLOR_TYPE_GRAY, rows, error);
}
