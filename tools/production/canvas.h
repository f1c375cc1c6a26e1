// A painting surface in floating-point colour for the production's pictures:
// gradients, soft discs and glows, smooth noise and the production's pixel
// font.
#pragma once

#include <string>
#include <vector>

#include "tools/production/pictures.h"

struct Colour {
    float r = 0, g = 0, b = 0;
};

inline Colour Mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Colour Scale(Colour a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}
// 0..255 components.
inline Colour Rgb(float r, float g, float b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

class Canvas {
public:
    Canvas(int w, int h, Colour fill = {}) : width(w), height(h), pixels_(size_t(w) * h, fill) {}
    Colour& At(int x, int y) { return pixels_[size_t(y) * width + x]; }
    Colour Get(int x, int y) const { return pixels_[size_t(y) * width + x]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Covers a pixel with colour c at coverage a (0..1).
    void Over(int x, int y, Colour c, float a) {
        if (!Inside(x, y) || a <= 0) return;
        Colour& p = At(x, y);
        p = Mix(p, c, a > 1 ? 1 : a);
    }
    void Add(int x, int y, Colour c, float a) {
        if (!Inside(x, y) || a <= 0) return;
        Colour& p = At(x, y);
        p.r += c.r * a, p.g += c.g * a, p.b += c.b * a;
    }
    // Vertical gradient through the given stops (position 0..1 down the
    // picture, colour).
    void VerticalGradient(const std::vector<std::pair<float, Colour>>& stops);
    // An antialiased disc.
    void Disc(float cx, float cy, float r, Colour c, float alpha = 1);
    // A soft additive glow falling off with distance.
    void Glow(float cx, float cy, float r, Colour c, float strength);
    // An antialiased polygon (convex or not), even-odd filled.
    void Polygon(const std::vector<std::pair<float, float>>& points, Colour c, float alpha = 1);
    // A thick antialiased line.
    void Line(float x0, float y0, float x1, float y1, float thickness, Colour c, float alpha = 1);
    // Text in the pixel font: top-left at (x, y), cell size in pixels, a
    // colour from top to bottom of the letters.
    void Text(const std::string& text, float x, float y, float cell, Colour top, Colour bottom);
    // Text centred on x.
    void CentredText(const std::string& text, float cx, float y, float cell, Colour top,
                     Colour bottom);
    // A box blur of the given radius, repeated.
    void Blur(int radius, int passes);
    // Colours below the threshold (on every channel) become exactly black,
    // others at least 1/255 on some channel: a sprite's transparent colour is
    // then only where nothing was painted.
    Picture ToPicture(bool keyBlack = false, float threshold = 0) const;

    int width, height;

private:
    std::vector<Colour> pixels_;
};

// Smooth value noise in 0..1 with lattice spacing 1; periodX/periodY > 0 make
// it tile with that many lattice cells.
float Noise(float x, float y, int seed, int periodX = 0, int periodY = 0);
// Octaves of Noise, halving size and weight; the same periods.
float Fractal(float x, float y, int seed, int octaves, int periodX = 0, int periodY = 0);
// A deterministic hash in 0..1.
float Hash01(int x, int y, int seed);
