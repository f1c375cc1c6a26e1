// The production's pictures, painted in code and written as 24-bit BMPs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    void Set(int x, int y, uint32_t colour) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<size_t>(y) * width + x] = colour;
    }
    uint32_t Get(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    int width, height;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows from the top
};

bool WriteBmp(const std::string& path, const Picture& picture);

// A named picture and how to paint it.
struct PictureJob {
    std::string name;
    Picture (*paint)();
};

// Every picture of the production, by file name.
std::vector<PictureJob> ProductionPictures();

// The 16 x 16 ordered-dither (Bayer) level of cell (x, y), 0..255: each
// level once.
uint32_t BayerLevel(int x, int y);

// Text in the production's rounded pixel font, for the pictures and tests:
// the width in pixels of `text` at the given cell size.
int TextWidth(const std::string& text, float cell);
