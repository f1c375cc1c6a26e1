#include "tools/production/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

uint32_t Rgb(int r, int g, int b) {
    auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

// A small deterministic generator for the stars.
uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352D;
    x ^= x >> 15;
    x *= 0x846CA68B;
    x ^= x >> 16;
    return x;
}

// 5 x 7 block letters for the title.
const std::map<char, const char*> kLetters = {
    {'M', "10001110111010110001100011000110001"}, {'I', "11111001000010000100001000010011111"},
    {'R', "11110100011000111110101001001010001"}, {'A', "01110100011000111111100011000110001"},
    {'D', "11110100011000110001100011000111110"}, {'O', "01110100011000110001100011000101110"},
    {'7', "11111000010001000100010000100001000"}, {' ', "00000000000000000000000000000000000"},
};

}  // namespace

bool WriteBmp(const std::string& path, const Picture& p) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const int rowBytes = (p.width * 3 + 3) & ~3;
    const uint32_t dataSize = static_cast<uint32_t>(rowBytes) * p.height;
    auto put32 = [&](uint32_t v) {
        const unsigned char b[4] = {
            static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto put16 = [&](uint16_t v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v),
                                    static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    std::fwrite("BM", 1, 2, f);
    put32(54 + dataSize);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<uint32_t>(p.width));
    put32(static_cast<uint32_t>(p.height));
    put16(1);
    put16(24);
    put32(0);
    put32(dataSize);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    std::vector<unsigned char> row(static_cast<size_t>(rowBytes), 0);
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.pixels[static_cast<size_t>(y) * p.width + x];
            row[3 * x] = static_cast<unsigned char>(c);
            row[3 * x + 1] = static_cast<unsigned char>(c >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(c >> 16);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

Picture PaintValley(int w, int h) {
    Picture p(w, h);
    const double sunX = w * 0.62, sunY = h * 0.55, sunR = h * 0.12;
    for (int y = 0; y < h; ++y) {
        const double t = static_cast<double>(y) / h;
        for (int x = 0; x < w; ++x) {
            int r = static_cast<int>(40 + 215 * t), g = static_cast<int>(20 + 120 * t * t),
                b = static_cast<int>(110 - 60 * t);
            const double d = std::hypot(x - sunX, y - sunY);
            if (d < sunR) {
                r = 255, g = 220, b = 120;
            } else if (d < sunR * 2.2) {
                const double glow = 1.0 - (d - sunR) / (sunR * 1.2);
                r += static_cast<int>(60 * glow), g += static_cast<int>(40 * glow);
            }
            // Two ridges of mountains in front of the sun.
            const double far = h * (0.62 + 0.08 * std::sin(x * 0.031) + 0.04 * std::sin(x * 0.11));
            const double near =
                h * (0.74 + 0.06 * std::sin(x * 0.017 + 1.3) + 0.03 * std::sin(x * 0.07));
            if (y > near) {
                r = 20, g = 14 + (y * 3) % 7, b = 30;
            } else if (y > far) {
                r = 70, g = 40, b = 80;
            }
            p.Set(x, y, Rgb(r, g, b));
        }
    }
    return p;
}

Picture PaintTower(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double t = static_cast<double>(y) / h;
            uint32_t c = Rgb(static_cast<int>(8 + 20 * t), static_cast<int>(10 + 30 * t),
                             static_cast<int>(40 + 60 * t));
            if (Hash(static_cast<uint32_t>(y * w + x)) % 397 == 0 && t < 0.7)
                c = Rgb(230, 230, 255);
            p.Set(x, y, c);
        }
    // The tower: a tapering shaft, a lit platform and a beacon.
    const int base = h - 10, top = h / 5, cx = w / 2;
    for (int y = top; y < base; ++y) {
        const int half = 6 + (y - top) * 22 / (base - top);
        for (int x = cx - half; x <= cx + half; ++x)
            p.Set(x, y, ((y / 12) % 2) ? Rgb(30, 25, 40) : Rgb(45, 38, 55));
    }
    for (int y = top - 8; y < top; ++y)
        for (int x = cx - 20; x <= cx + 20; ++x) p.Set(x, y, Rgb(255, 200, 90));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x - cx, y - (top - 16));
            if (d < 30) {
                const uint32_t old = p.pixels[static_cast<size_t>(y) * w + x];
                const int glow = static_cast<int>(200 * (1 - d / 30));
                p.Set(x, y,
                      Rgb(static_cast<int>(old >> 16) + glow,
                          static_cast<int>((old >> 8) & 255) + glow,
                          static_cast<int>(old & 255) + glow / 2));
            }
        }
    for (int y = base; y < h; ++y)
        for (int x = 0; x < w; ++x) p.Set(x, y, Rgb(15, 12, 18));
    return p;
}

Picture PaintRings(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x - w / 2.0, y - h / 2.0);
            const double a = std::atan2(y - h / 2.0, x - w / 2.0);
            const int ring = static_cast<int>(d / 9) % 2;
            const int spoke = static_cast<int>((a + M_PI) / (M_PI / 8)) % 2;
            const int v = ring ^ spoke;
            p.Set(x, y,
                  v ? Rgb(static_cast<int>(120 + d / 2), 60, 200 - static_cast<int>(d / 3))
                    : Rgb(10, static_cast<int>(40 + d / 3), 60));
        }
    return p;
}

Picture PaintMoon(int w, int h) {
    Picture p(w, h);
    const double r = std::min(w, h) * 0.45;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / r, dy = (y - h / 2.0) / r;
            const double d = dx * dx + dy * dy;
            if (d >= 1) continue;
            // Lit from the upper left, with a few darker seas.
            const double light = 0.55 + 0.45 * (-dx * 0.6 - dy * 0.6 + std::sqrt(1 - d) * 0.5);
            const bool sea =
                std::hypot(dx + 0.3, dy - 0.2) < 0.25 || std::hypot(dx - 0.35, dy + 0.3) < 0.18;
            const int v = static_cast<int>(255 * light * (sea ? 0.75 : 1.0));
            p.Set(x, y, Rgb(v, v, v - 20 > 1 ? v - 20 : 1));
        }
    return p;
}

Picture PaintTitle(int w, int h) {
    Picture p = PaintValley(w, h);
    const std::string text = "MIRADOR 77";
    const int scale = w / 64;
    const int textW = static_cast<int>(text.size()) * 6 * scale;
    const int x0 = (w - textW) / 2, y0 = h / 3;
    for (int y = y0 - scale * 2; y < y0 + 9 * scale; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t old = p.pixels[static_cast<size_t>(y) * w + x];
            p.Set(x, y, (old >> 2) & 0x3F3F3F);
        }
    for (size_t i = 0; i < text.size(); ++i) {
        const char* glyph = kLetters.at(text[i]);
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx) {
                if (glyph[gy * 5 + gx] != '1') continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx)
                        p.Set(x0 + static_cast<int>(i) * 6 * scale + gx * scale + sx,
                              y0 + gy * scale + sy, Rgb(255, 230 - gy * 12, 150 + gy * 10));
            }
    }
    return p;
}
