// Frames of 32-bit pixels (0x00RRGGBB) scaled by nearest neighbour, with the
// mapping StretchBlt uses, into 8-bit YUV 4:2:0 planes: BT.709, limited range,
// each chroma sample from the four pixels it covers.
#pragma once

#include <cstdint>
#include <vector>

struct YuvPlanes {
    uint8_t* y = nullptr;
    uint8_t* u = nullptr;
    uint8_t* v = nullptr;
    int yStride = 0;
    int uStride = 0;
    int vStride = 0;
    int width = 0;   // even
    int height = 0;  // even
};

uint8_t LumaOf(uint32_t pixel);
// Chroma of four pixels: r, g and b are the sums of their channels.
uint8_t BlueDifferenceOf(int r, int g, int b);
uint8_t RedDifferenceOf(int r, int g, int b);

// Every output sample worked out on its own: the oracle of YuvScaler.
void ScaleToYuvPlain(const uint32_t* pixels, int width, int height, const YuvPlanes& out);

// The same bytes: each source pixel converted once, repeated rows and
// samples copied.
class YuvScaler {
public:
    void Scale(const uint32_t* pixels, int width, int height, const YuvPlanes& out);

private:
    void Map(int width, int height, const YuvPlanes& out);

    std::vector<int32_t> columns_;         // source column of each output column
    std::vector<int32_t> rows_;            // source row of each output row
    std::vector<uint8_t> luma_;            // of each source pixel
    std::vector<uint8_t> blueDifference_;  // of each source pixel, for even enlargements
    std::vector<uint8_t> redDifference_;
    bool evenEnlargement_ = false;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    int outWidth_ = 0;
    int outHeight_ = 0;
};
