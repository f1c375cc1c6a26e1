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
    int width, height;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows from the top
};

bool WriteBmp(const std::string& path, const Picture& picture);

// Dusk over mountains, seen from the viewpoint.
Picture PaintValley(int w, int h);
// A tower under the stars.
Picture PaintTower(int w, int h);
// Concentric rings, good for the xor and add modes.
Picture PaintRings(int w, int h);
// A pale moon on black, for a sprite whose black is transparent.
Picture PaintMoon(int w, int h);
// "MIRADOR 77" in block letters on a dark band.
Picture PaintTitle(int w, int h);
