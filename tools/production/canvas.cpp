/*
 * Paints into a floating-point RGB grid and converts the result to a Picture. The shapes share one
 * pattern: scan a bounding box a little larger than the shape, work out each pixel's fractional
 * coverage (from a distance for discs and lines, from 4 x 4 point samples for polygons and text)
 * and blend with Over, while Glow accumulates with Add so values may exceed 1 until ToPicture
 * clamps them. Noise and Fractal build tileable value noise from Hash01, and Smooth eases both
 * noise and gradients. Text reads letters from the pixel-font table through GlyphCell.
 */
#include "tools/production/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace {

// The pixel font: 5 x 7 cells a letter, rows from the top.
const std::map<char, const char*>& Glyphs() {
    // Each string is read row by row, cell (gx, gy) at index gy * 5 + gx, with '#' meaning ink;
    // only the listed characters have glyphs.
    static const std::map<char, const char*> glyphs = {
        {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...#####.#...##...##...#####."},
        {'C', ".###.#...##....#....#....#...#.###."}, {'D', "####.#...##...##...##...##...#####."},
        {'E', "######....####.#....#....#....#####"}, {'F', "######....####.#....#....#....#...."},
        {'G', ".###.#...##....#.####...##...#.####"}, {'H', "#...##...#######...##...##...##...#"},
        {'I', "#####..#....#....#....#....#..#####"}, {'J', "..###....#....#....##...##...#.###."},
        {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
        {'M', "#...###.###.#.##...##...##...##...#"}, {'N', "#...###..##.#.##..###...##...##...#"},
        {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
        {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
        {'S', ".####.....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
        {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...#.#.#..#.#...#.."},
        {'W', "#...##...##...##.#.##.#.###.###...#"}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
        {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
        {'0', ".###.#...##..###.#.###..##...#.###."}, {'1', "..#...##....#....#....#....#...###."},
        {'2', ".###.#...#....#...#...#...#...#####"}, {'3', "#####...#...#.....#.....##...#.###."},
        {'4', "...#...##..#.#.#..#.#####...#....#."}, {'5', "######....####.....#....##...#.###."},
        {'6', "..##..#...#....####.#...##...#.###."}, {'7', "#####....#...#...#...#....#....#..."},
        {'8', ".###.#...##...#.###.#...##...#.###."}, {'9', ".###.#...##...#.####....#...#..##.."},
        {'.', "..........................##...##.."}, {',', ".....................##....#...#..."},
        {'!', "..#....#....#....#....#.........#.."}, {'\'', "..#....#...#......................."},
        {'-', "...............###................."}, {':', ".....##...##.........##...##......."},
        {'&', ".##..#..#.#.#...#...#.#.##..#..##.#"}, {'/', "....#....#...#...#...#...#....#...."},
        {'+', ".......#....#..#####..#....#......."}, {'?', ".###.#...#....#...#...#.........#.."},
        {' ', "..................................."},
    };
    return glyphs;
}

// Lower case is folded to upper case first; an unknown character or a cell outside 0..4 by 0..6 is
// blank, so callers may sample past a letter's edges.
bool GlyphCell(char c, int gx, int gy) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const auto found = Glyphs().find(c);
    if (found == Glyphs().end() || gx < 0 || gy < 0 || gx > 4 || gy > 6) return false;
    return found->second[gy * 5 + gx] == '#';
}

// Smoothstep 3t² - 2t³: 0 and 1 at the ends with zero slope there, 0.5 at 0.5 and 0.648 at 0.6.
float Smooth(float t) {
    return t * t * (3 - 2 * t);
}

// Mixes the coordinates and seed with wrapping unsigned multiplications, then xor-shifts, so the
// same inputs always give the same bits.
uint32_t HashInt(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2147483647u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

}  // namespace

// Keeps the low 24 bits and divides by 2^24 - 1, so both 0 and 1 can be returned.
float Hash01(int x, int y, int seed) {
    return static_cast<float>(HashInt(x, y, seed) & 0xFFFFFF) / 16777215.0f;
}

// Bilinear interpolation of the hashed values at the four lattice corners around (x, y), with both
// fractions eased by Smooth so lattice lines leave no creases. floor rather than truncation keeps
// negative coordinates in the correct cell.
float Noise(float x, float y, int seed, int periodX, int periodY) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = Smooth(x - static_cast<float>(x0)), fy = Smooth(y - static_cast<float>(y0));
    // A positive period folds corner indices into 0..period-1, negatives included: -1 with period
    // 4 becomes 3, so the corner at 4 equals the one at 0 and the noise tiles.
    auto wrap = [](int v, int period) { return period > 0 ? ((v % period) + period) % period : v; };
    auto at = [&](int dx, int dy) {
        return Hash01(wrap(x0 + dx, periodX), wrap(y0 + dy, periodY), seed);
    };
    const float top = at(0, 0) + (at(1, 0) - at(0, 0)) * fx;
    const float bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * fx;
    return top + (bottom - top) * fy;
}

// Octave i samples at frequency 2^i with weight 0.5^i and seed + i * 101, so octaves differ; the
// periods are multiplied by the frequency so every octave tiles over the same area. Dividing by
// the summed weights keeps the result in 0..1: three octaves weigh 1 + 0.5 + 0.25 = 1.75.
float Fractal(float x, float y, int seed, int octaves, int periodX, int periodY) {
    float sum = 0, weight = 0, w = 1, f = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += Noise(x * f, y * f, seed + i * 101, periodX * static_cast<int>(f),
                     periodY * static_cast<int>(f)) *
               w;
        weight += w;
        w *= 0.5f;
        f *= 2;
    }
    return sum / weight;
}

// Each row gets t from 0 at the top to 1 at the bottom and one colour. Stops are walked in order
// and taken as ascending: rows above the first stop take its colour, rows past the last take the
// last, and between stops i-1 and i the colours are mixed through Smooth. With stops (0, A), (0.5,
// B), (1, C) over 11 rows, row 3 has t = 0.3, s = 0.6 and gets 64.8% of B.
void Canvas::VerticalGradient(const std::vector<std::pair<float, Colour>>& stops) {
    for (int y = 0; y < height; ++y) {
        const float t = static_cast<float>(y) / static_cast<float>(height - 1);
        Colour c = stops.front().second;
        for (size_t i = 1; i < stops.size(); ++i)
            if (t <= stops[i].first) {
                const float span = stops[i].first - stops[i - 1].first;
                // Two stops at the same position give a hard edge: a zero span selects the later
                // colour.
                const float s = span > 0 ? (t - stops[i - 1].first) / span : 1;
                c = Mix(stops[i - 1].second, stops[i].second, Smooth(std::clamp(s, 0.0f, 1.0f)));
                break;
            } else {
                // Remembering each passed stop's colour is what makes rows beyond the last stop
                // hold it.
                c = stops[i].second;
            }
        for (int x = 0; x < width; ++x) At(x, y) = c;
    }
}

// Coverage r - d + 0.5 is measured at pixel centres: a centre exactly on the rim gets half, one a
// pixel inside gets full. The scan reaches 2 pixels past the radius; Over drops pixels off the
// canvas.
void Canvas::Disc(float cx, float cy, float r, Colour c, float alpha) {
    for (int y = static_cast<int>(cy - r - 2); y <= static_cast<int>(cy + r + 2); ++y)
        for (int x = static_cast<int>(cx - r - 2); x <= static_cast<int>(cx + r + 2); ++x) {
            const float d =
                std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            Over(x, y, c, std::clamp(r - d + 0.5f, 0.0f, 1.0f) * alpha);
        }
}

// Distance is normalised by r and the falloff is quadratic: full strength at the centre, a quarter
// of it half way out, nothing at r. Because it adds, overlapping glows brighten past 1 until
// ToPicture clamps them. Distances are taken to pixel corners, not centres as in Disc.
void Canvas::Glow(float cx, float cy, float r, Colour c, float strength) {
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
        for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
            const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy) / r;
            if (d < 1) Add(x, y, c, strength * (1 - d) * (1 - d));
        }
}

// The bounding box of the points, grown by one pixel, is scanned; each pixel counts how many of
// its 16 sample points lie inside by the even-odd ray-crossing test against every edge and is
// covered by that fraction: 12 samples inside give 75%.
void Canvas::Polygon(const std::vector<std::pair<float, float>>& points, Colour c, float alpha) {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& [px, py] : points) {
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
    // 4 x 4 samples a pixel.
    for (int y = static_cast<int>(minY) - 1; y <= static_cast<int>(maxY) + 1; ++y)
        for (int x = static_cast<int>(minX) - 1; x <= static_cast<int>(maxX) + 1; ++x) {
            if (!Inside(x, y)) continue;
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4;
                    const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4;
                    bool in = false;
                    // j trails i by one point, starting at the last, so the closing edge from the
                    // last point back to the first is tested too. An edge counts only when its
                    // ends lie on opposite sides of py, which also keeps horizontal edges out of
                    // the division.
                    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                        const auto [xi, yi] = points[i];
                        const auto [xj, yj] = points[j];
                        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                            in = !in;
                    }
                    inside += in;
                }
            Over(x, y, c, static_cast<float>(inside) / 16 * alpha);
        }
}

// Each pixel centre is projected onto the segment with t clamped to 0..1, so the ends become round
// caps; coverage follows the distance as in Disc, full within half - 0.5 and none beyond half +
// 0.5.
void Canvas::Line(float x0, float y0, float x1, float y1, float thickness, Colour c, float alpha) {
    const float dx = x1 - x0, dy = y1 - y0;
    // The floor on length keeps a zero-length line from dividing by zero: t is then 0 and a dot of
    // the given thickness is drawn at (x0, y0).
    const float length = std::max(1e-6f, std::hypot(dx, dy));
    const float half = thickness / 2;
    for (int y = static_cast<int>(std::min(y0, y1) - half - 2);
         y <= static_cast<int>(std::max(y0, y1) + half + 2); ++y)
        for (int x = static_cast<int>(std::min(x0, x1) - half - 2);
             x <= static_cast<int>(std::max(x0, x1) + half + 2); ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float t =
                std::clamp(((px - x0) * dx + (py - y0) * dy) / (length * length), 0.0f, 1.0f);
            const float d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
            Over(x, y, c, std::clamp(half - d + 0.5f, 0.0f, 1.0f) * alpha);
        }
}

// Letters advance 6 cells, 5 of glyph and 1 of gap. For each pixel of a letter's box, 16 sample
// points are mapped into glyph cells; coverage is the fraction landing on ink, and the colour runs
// from top at y to bottom at y + 7 cells.
void Canvas::Text(const std::string& text, float x, float y, float cell, Colour top,
                  Colour bottom) {
    for (size_t i = 0; i < text.size(); ++i) {
        const float left = x + static_cast<float>(i) * 6 * cell;
        const int x0 = static_cast<int>(left), x1 = static_cast<int>(left + 5 * cell) + 1;
        const int y0 = static_cast<int>(y), y1 = static_cast<int>(y + 7 * cell) + 1;
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                // 4 x 4 samples a pixel, each looked up in the glyph.
                int inside = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        const float gx =
                            (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / 4 - left) /
                            cell;
                        const float gy =
                            (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / 4 - y) /
                            cell;
                        // Negative gx or gy are rejected before the cast, which truncates toward
                        // zero and would turn -0.5 into cell 0, inking pixels just left of or
                        // above a letter.
                        if (gx >= 0 && gy >= 0 &&
                            GlyphCell(text[i], static_cast<int>(gx), static_cast<int>(gy)))
                            ++inside;
                    }
                // Ink-free pixels are skipped before a colour is mixed that Over would discard
                // anyway.
                if (!inside) continue;
                const float t = std::clamp((static_cast<float>(py) - y) / (7 * cell), 0.0f, 1.0f);
                Over(px, py, Mix(top, bottom, t), static_cast<float>(inside) / 16);
            }
    }
}

void Canvas::CentredText(const std::string& text, float cx, float y, float cell, Colour top,
                         Colour bottom) {
    // The left edge is cx minus half of TextWidth, which is already truncated to whole pixels.
    Text(text, cx - static_cast<float>(TextWidth(text, cell)) / 2, y, cell, top, bottom);
}

// A separable box blur: each pass averages every column, then every row, over 2 * radius + 1
// neighbours. Values are copied into line first so each average reads unblurred neighbours. At the
// edges the window is cut short and fewer pixels are averaged: with radius 1 the first pixel is
// the mean of two. Repeated passes approach a Gaussian.
void Canvas::Blur(int radius, int passes) {
    std::vector<Colour> line;
    for (int pass = 0; pass < passes; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            const int n = horizontal ? width : height, lines = horizontal ? height : width;
            line.resize(static_cast<size_t>(n));
            for (int l = 0; l < lines; ++l) {
                auto px = [&](int i) -> Colour& { return horizontal ? At(i, l) : At(l, i); };
                for (int i = 0; i < n; ++i) line[static_cast<size_t>(i)] = px(i);
                for (int i = 0; i < n; ++i) {
                    Colour sum;
                    int count = 0;
                    for (int k = std::max(0, i - radius); k <= std::min(n - 1, i + radius); ++k) {
                        const Colour& c = line[static_cast<size_t>(k)];
                        sum.r += c.r, sum.g += c.g, sum.b += c.b;
                        ++count;
                    }
                    px(i) = Scale(sum, 1.0f / static_cast<float>(count));
                }
            }
        }
    }
}

// Components are rounded to bytes and clamped, so overbright values from Add saturate at 255. With
// keyBlack, a pixel whose brightest channel is at most threshold becomes 0, and a brighter one
// that still rounds to 0, 0, 0 gets blue 1: (0.001, 0, 0) with threshold 0 is written as 0x000001.
Picture Canvas::ToPicture(bool keyBlack, float threshold) const {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Colour c = Get(x, y);
            auto byte = [](float v) {
                return static_cast<uint32_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
            };
            uint32_t r = byte(c.r), g = byte(c.g), b = byte(c.b);
            if (keyBlack) {
                if (std::max({c.r, c.g, c.b}) <= threshold)
                    r = g = b = 0;
                else if (r == 0 && g == 0 && b == 0)
                    b = 1;
            }
            // Packed as 0xRRGGBB, red in bits 16..23.
            p.Set(x, y, r << 16 | g << 8 | b);
        }
    return p;
}

// No gap follows the last letter: "AB" at cell 2 is (2 * 6 - 1) * 2 = 22 pixels, truncated to an
// int.
int TextWidth(const std::string& text, float cell) {
    return text.empty() ? 0 : static_cast<int>((static_cast<float>(text.size()) * 6 - 1) * cell);
}
