// Writes the picture fuzz targets' seeds: DIR/bmp/* and DIR/jpeg/*.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/images/picture_fixtures.h"

using namespace fixtures;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_image_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // Both subfolders are created first so writes into a fresh DIR can succeed.
    std::filesystem::create_directories(dir / "bmp");
    std::filesystem::create_directories(dir / "jpeg");
    bool ok = true;
    // ok gathers every result, and a failure does not stop later seeds, so one message covers all.
    auto put = [&](const char* sub, const std::string& name, const Bytes& bytes) {
        ok = WriteFile((dir / sub / name).string(), bytes) && ok;
    };

    // Width 5 gives 15 bytes of pixels a row, padded to 16.
    put("bmp", "rgb24_odd.bmp", Bmp24(5, 3, Pattern(5, 3)).Build());
    put("bmp", "rgb24_topdown.bmp", Bmp24(3, 4, Pattern(3, 4), true).Build());
    std::vector<uint32_t> palette(16);
    // Sixteen greys: entry 15 is 15 * 0x0F0F0F = 0xE1E1E1.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint32_t>(i * 0x0F0F0F);
    put("bmp", "indexed.bmp", Bmp8(5, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, palette, 16).Build());
    Bmp v5 = Bmp8(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, palette, 0);
    v5.infoSize = 124;
    v5.palette.resize(256);
    put("bmp", "indexed_v5.bmp", v5.Build());
    Bmp rle;
    rle.width = 6;
    rle.height = 4;
    rle.bitCount = 8;
    rle.compression = 1;
    rle.coloursUsed = 16;
    rle.palette = palette;
    // RLE8 trace: three of index 1; 0,0 end of line; 0,2,1,1 moves one right and one down; 0,3
    // takes 4, 5, 6 literally plus a pad 0; six of 7; end of line; 0,1 ends the bitmap.
    rle.pixelData = {3, 1, 0, 0, 0, 2, 1, 1, 0, 3, 4, 5, 6, 0, 6, 7, 0, 0, 0, 1};
    put("bmp", "rle8.bmp", rle.Build());

    // The progressive seed differs from the baseline only in the third argument; the grey seed
    // passes 1 where the others pass 3.
    put("jpeg", "baseline.jpg", EncodeJpeg(24, 17, false, 3, 75));
    put("jpeg", "progressive.jpg", EncodeJpeg(24, 17, true, 3, 75));
    put("jpeg", "grey.jpg", EncodeJpeg(8, 8, false, 1, 75));
    // A single message covers any number of failed writes.
    if (!ok) std::fprintf(stderr, "make_image_seeds: cannot write to %s\n", argv[1]);
    return ok ? 0 : 1;
}
