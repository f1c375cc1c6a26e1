#include "tools/production/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frame/frame_facts.h"
#include "tools/production/canvas.h"

namespace {

constexpr int kW = kFrameWidth;
constexpr int kH = kFrameHeight;
constexpr float kPi = 3.14159265f;

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Half the size, each pixel the mean of four: sprites that are always drawn
// smaller than the screen lose nothing, and every sprite slot that names
// them embeds a quarter of the bytes. Black stays black only where all four
// were, so the transparent colour keeps its edge.
Picture Half(const Picture& p) {
    Picture h(p.width / 2, p.height / 2);
    for (int y = 0; y < h.height; ++y)
        for (int x = 0; x < h.width; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            bool painted = false;
            for (int k = 0; k < 4; ++k) {
                const uint32_t c = p.Get(2 * x + (k & 1), 2 * y + (k >> 1));
                painted = painted || c != 0;
                for (int ch = 0; ch < 3; ++ch) sum[ch] += c >> (8 * ch) & 0xFF;
            }
            uint32_t c = (sum[2] + 2) / 4 << 16 | (sum[1] + 2) / 4 << 8 | (sum[0] + 2) / 4;
            if (painted && c == 0) c = 1;
            h.Set(x, y, c);
        }
    return h;
}

// Width columns of a tile repeated from its left edge: painted periodic,
// the tile's end joins its start, so a picture one screen wider than the
// tile ends on the columns it starts with.
Picture Repeated(const Picture& tile, int width) {
    Picture p(width, tile.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < width; ++x) p.Set(x, y, tile.Get(x % tile.width, y));
    return p;
}

// Seamless horizontal scrolls are four screens wide and repeat over three.
constexpr int kScrollWidth = 4 * kW;
constexpr int kScrollPeriod = kScrollWidth - kW;

// ---- Skies and landscapes ----

// Stars of a few sizes above `horizon` (0..1 of the height), fewer lower down.
void Stars(Canvas* c, int seed, float horizon, int count, float brightness) {
    for (int i = 0; i < count; ++i) {
        const float x = Hash01(i, 1, seed) * static_cast<float>(c->width);
        const float y =
            std::pow(Hash01(i, 2, seed), 1.6f) * horizon * static_cast<float>(c->height);
        const float size = Hash01(i, 3, seed);
        const Colour tint = Mix(Rgb(255, 230, 200), Rgb(200, 220, 255), Hash01(i, 4, seed));
        const float fade = 1 - y / (horizon * static_cast<float>(c->height));
        if (size > 0.93f) {
            c->Glow(x, y, 5, tint, 0.5f * brightness * fade);
            c->Disc(x, y, 1.1f, tint, brightness * fade);
        } else {
            c->Disc(x, y, 0.7f, tint, (0.35f + 0.5f * size) * brightness * fade);
        }
    }
}

// Dusk: indigo above, a low sun in orange haze, soft clouds lit from below.
Picture PaintDuskSky() {
    Canvas c(2 * kW, kH);
    c.VerticalGradient({{0.0f, Rgb(18, 16, 58)},
                        {0.35f, Rgb(72, 40, 112)},
                        {0.62f, Rgb(196, 84, 102)},
                        {0.8f, Rgb(252, 150, 86)},
                        {1.0f, Rgb(255, 206, 130)}});
    Stars(&c, 11, 0.45f, 140, 0.9f);
    const float sunX = 430, sunY = 176;
    c.Glow(sunX, sunY, 150, Rgb(255, 150, 70), 0.35f);
    c.Glow(sunX, sunY, 60, Rgb(255, 200, 120), 0.5f);
    c.Disc(sunX, sunY, 24, Rgb(255, 236, 170));
    // Clouds: stretched noise, lit from the sun's side.
    for (int y = 40; y < 200; ++y)
        for (int x = 0; x < c.width; ++x) {
            const float fx = static_cast<float>(x) / 120.0f, fy = static_cast<float>(y) / 22.0f;
            const float n = Fractal(fx, fy, 5, 4);
            const float band = std::exp(-std::pow((static_cast<float>(y) - 120) / 55.0f, 2));
            const float density = Clamp01((n - 0.52f) * 3.5f) * band;
            if (density <= 0) continue;
            const float lit = Clamp01(1 - std::fabs(static_cast<float>(x) - sunX) / 420.0f);
            const Colour cloud =
                Mix(Rgb(96, 52, 110), Rgb(255, 150, 120),
                    lit * 0.8f + 0.2f * Clamp01((static_cast<float>(y) - 80) / 100.0f));
            c.Over(x, y, cloud, density * 0.85f);
        }
    return c.ToPicture();
}

// A ridge line in pixels from the top at column x, repeating every
// kScrollPeriod columns; `scale` is rounded to a whole number of noise cells
// per period.
float RidgeHeight(float x, float base, float amplitude, int seed, float scale) {
    const int cells = std::max(1, static_cast<int>(std::lround(kScrollPeriod / scale)));
    const float cell = static_cast<float>(kScrollPeriod) / static_cast<float>(cells);
    return base - amplitude * (Fractal(x / cell, 0.5f, seed, 5, cells) - 0.5f) * 2.0f;
}

// Mountains for the multiply mode: white sky (keeps what lies below), a
// lavender haze that deepens with distance below the ridge. Seamless for a
// scroll of four screens.
Picture PaintFarRidge() {
    Canvas c(kScrollPeriod, kH, Rgb(255, 255, 255));
    for (int x = 0; x < c.width; ++x) {
        const float top = RidgeHeight(static_cast<float>(x), 150, 55, 21, 140);
        for (int y = 0; y < c.height; ++y) {
            const float fy = static_cast<float>(y);
            const float cover = Clamp01(fy - top + 0.5f);
            if (cover <= 0) continue;
            const float depth = Clamp01((fy - top) / 70.0f);
            // Snow-lit slopes facing the sun, hazy bases.
            const float slope =
                (RidgeHeight(static_cast<float>(x) + 12, 150, 55, 21, 140) - top) / 6;
            const Colour rock = Mix(Rgb(170, 140, 200), Rgb(110, 92, 160), depth);
            const Colour lit = Mix(rock, Rgb(230, 180, 200), Clamp01(-slope * 0.4f) * (1 - depth));
            c.Over(x, y, lit, cover);
        }
    }
    return Repeated(c.ToPicture(), kScrollWidth);
}

// Near hills with trees and the lookout tower, dark, for the multiply mode.
// Seamless for a scroll of four screens: shapes near the tile's ends are
// painted on both sides.
Picture PaintNearRidge() {
    Canvas c(kScrollPeriod, kH, Rgb(255, 255, 255));
    const float period = static_cast<float>(kScrollPeriod);
    const Colour dark = Rgb(34, 24, 52);
    for (int x = 0; x < c.width; ++x) {
        const float top = RidgeHeight(static_cast<float>(x), 196, 26, 33, 180);
        for (int y = static_cast<int>(top) - 1; y < c.height; ++y) {
            const float cover = Clamp01(static_cast<float>(y) - top + 0.5f);
            c.Over(x, y, Mix(Rgb(70, 48, 88), dark, Clamp01((static_cast<float>(y) - top) / 20)),
                   cover);
        }
    }
    // Pines: stacked triangles along the ridge.
    for (int i = 0; i < 54; ++i) {
        const float at = Hash01(i, 7, 3) * period;
        if (at > 860 && at < 960) continue;  // the tower's clearing
        const float ground = RidgeHeight(at, 196, 26, 33, 180) + 3;
        const float h = 14 + 22 * Hash01(i, 8, 3);
        for (const float x : {at - period, at, at + period}) {
            for (int k = 0; k < 3; ++k) {
                const float y0 = ground - h * (0.35f + 0.3f * static_cast<float>(k));
                const float w = h * (0.32f - 0.07f * static_cast<float>(k));
                c.Polygon({{x, y0 - h * 0.4f}, {x + w, y0 + h * 0.2f}, {x - w, y0 + h * 0.2f}},
                          dark);
            }
            c.Line(x, ground, x, ground - h * 0.3f, 2, dark);
        }
    }
    // The lookout: a tapering stone tower with a railed platform.
    const float tx = 910, ground = RidgeHeight(tx, 196, 26, 33, 180) + 4;
    c.Polygon({{tx - 13, ground}, {tx + 13, ground}, {tx + 8, ground - 78}, {tx - 8, ground - 78}},
              dark);
    c.Polygon({{tx - 17, ground - 78},
               {tx + 17, ground - 78},
               {tx + 17, ground - 84},
               {tx - 17, ground - 84}},
              dark);
    for (int k = -16; k <= 16; k += 4) c.Line(tx + k, ground - 84, tx + k, ground - 93, 1.2f, dark);
    c.Line(tx - 17, ground - 93, tx + 17, ground - 93, 1.5f, dark);
    c.Polygon({{tx - 12, ground - 96}, {tx + 12, ground - 96}, {tx, ground - 112}}, dark);
    // A lit window keeps the sky's colour under multiply.
    c.Disc(tx, ground - 50, 2.5f, Rgb(255, 230, 170));
    return Repeated(c.ToPicture(), kScrollWidth);
}

// Looking up from the town to the stars: a tall picture scrolled from the
// sky down to the lookout and the lights below it.
Picture PaintNight() {
    Canvas c(kW, 3 * kH);
    c.VerticalGradient({{0.0f, Rgb(4, 6, 22)},
                        {0.45f, Rgb(16, 22, 64)},
                        {0.7f, Rgb(52, 46, 110)},
                        {0.82f, Rgb(170, 92, 110)},
                        {1.0f, Rgb(60, 30, 60)}});
    // The milky way: a diagonal band of soft noise with stars in it.
    for (int y = 0; y < 560; ++y)
        for (int x = 0; x < kW; ++x) {
            const float d =
                (static_cast<float>(x) * 0.8f + static_cast<float>(y) * 0.6f - 300) / 70;
            const float band = std::exp(-d * d) * Clamp01((560 - static_cast<float>(y)) / 200);
            const float n = Fractal(static_cast<float>(x) / 40, static_cast<float>(y) / 40, 9, 4);
            c.Add(x, y, Rgb(120, 110, 170), band * Clamp01(n - 0.35f) * 0.7f);
        }
    Stars(&c, 4, 0.75f, 420, 1.0f);
    // The town's hills and the lookout in silhouette, with warm windows.
    const Colour hill = Rgb(18, 12, 30);
    for (int x = 0; x < kW; ++x) {
        const float top = RidgeHeight(static_cast<float>(x), 640, 30, 41, 120);
        for (int y = static_cast<int>(top) - 1; y < c.height; ++y)
            c.Over(x, y, hill, Clamp01(static_cast<float>(y) - top + 0.5f));
    }
    const float tx = 160, base = 660;
    c.Polygon({{tx - 16, base}, {tx + 16, base}, {tx + 10, base - 120}, {tx - 10, base - 120}},
              hill);
    c.Polygon({{tx - 22, base - 120},
               {tx + 22, base - 120},
               {tx + 22, base - 128},
               {tx - 22, base - 128}},
              hill);
    c.Polygon({{tx - 16, base - 128}, {tx + 16, base - 128}, {tx, base - 150}}, hill);
    // The beacon on top of the lookout.
    c.Glow(tx, base - 140, 60, Rgb(255, 180, 90), 0.6f);
    c.Disc(tx, base - 139, 3, Rgb(255, 240, 200));
    for (int i = 0; i < 70; ++i) {
        const float x = Hash01(i, 1, 77) * kW;
        const float y = RidgeHeight(x, 640, 30, 41, 120) + 6 + Hash01(i, 2, 77) * 70;
        c.Glow(x, y, 5, Rgb(255, 190, 110), 0.5f);
        c.Disc(x, y, 1.2f, Rgb(255, 220, 150));
    }
    return c.ToPicture();
}

// The sea by moonlight, two screens wide; the moon itself is a sprite.
Picture PaintSea() {
    Canvas c(2 * kW, kH);
    const float horizon = 132;
    c.VerticalGradient({{0.0f, Rgb(6, 10, 34)},
                        {0.5f, Rgb(30, 44, 96)},
                        {0.55f, Rgb(20, 30, 70)},
                        {1.0f, Rgb(4, 8, 26)}});
    Stars(&c, 23, 0.5f, 160, 0.8f);
    c.Glow(300, 60, 140, Rgb(120, 140, 200), 0.35f);
    // Islands on the horizon.
    for (int x = 0; x < c.width; ++x) {
        const float n = Fractal(static_cast<float>(x) / 60, 2.5f, 51, 3);
        const float h = Clamp01((n - 0.55f) * 4) * 18;
        for (int y = static_cast<int>(horizon - h); y < static_cast<int>(horizon); ++y)
            c.Over(x, y, Rgb(10, 14, 36), 1);
    }
    // The moon's path on the water: broken horizontal glints, widening.
    for (int y = static_cast<int>(horizon); y < kH; ++y) {
        const float depth = (static_cast<float>(y) - horizon) / (kH - horizon);
        for (int x = 0; x < c.width; ++x) {
            const float n = Fractal(static_cast<float>(x) / (14 + 40 * depth),
                                    static_cast<float>(y) / (2 + 5 * depth), 61, 3);
            const float path =
                std::exp(-std::pow((static_cast<float>(x) - 300) / (30 + 110 * depth), 2));
            const float glint = Clamp01((n - 0.5f) * 3) * path;
            c.Add(x, y, Rgb(200, 210, 255), glint * 0.8f);
            c.Add(x, y, Rgb(40, 60, 120), Clamp01(n - 0.4f) * 0.25f);
        }
    }
    return c.ToPicture();
}

// ---- Sprites (black is transparent) ----

Picture PaintBird() {
    Canvas c(kW, kH);
    const Colour ink = Rgb(30, 22, 44);
    // Wings as two curved sweeps, a body and a tail.
    for (int side = -1; side <= 1; side += 2) {
        std::vector<std::pair<float, float>> wing;
        for (int i = 0; i <= 20; ++i) {
            const float t = static_cast<float>(i) / 20;
            wing.push_back(
                {160 + side * (12 + 140 * t), 120 - 70 * std::sin(t * kPi * 0.8f) + 30 * t});
        }
        for (int i = 20; i >= 0; --i) {
            const float t = static_cast<float>(i) / 20;
            wing.push_back({160 + side * (12 + 140 * t),
                            120 - 40 * std::sin(t * kPi * 0.9f) + 36 * t + 14 * (1 - t)});
        }
        c.Polygon(wing, ink);
    }
    c.Polygon({{150, 110}, {170, 110}, {176, 140}, {160, 170}, {144, 140}}, ink);
    c.Polygon({{160, 160}, {180, 200}, {140, 200}}, ink);
    c.Disc(160, 104, 10, ink);
    return Half(c.ToPicture(true, 0.02f));
}

// A paper lantern with its glow, for an additive layer.
Picture PaintLantern() {
    Canvas c(kW, kH);
    c.Glow(160, 120, 120, Rgb(255, 120, 40), 0.55f);
    c.Glow(160, 120, 60, Rgb(255, 170, 80), 0.6f);
    for (int y = 70; y < 170; ++y) {
        const float t = (static_cast<float>(y) - 70) / 100;
        const float half = 42 * std::sqrt(std::max(0.0f, 1 - (2 * t - 1) * (2 * t - 1))) + 14;
        for (int x = static_cast<int>(160 - half); x <= static_cast<int>(160 + half); ++x) {
            const float u = (static_cast<float>(x) - 160) / half;
            const float light = (1 - u * u * 0.7f) * (0.75f + 0.25f * std::sin(t * kPi));
            c.Over(x, y, Mix(Rgb(200, 60, 20), Rgb(255, 220, 140), light), 1);
        }
    }
    c.Polygon({{136, 62}, {184, 62}, {180, 72}, {140, 72}}, Rgb(60, 24, 16));
    c.Polygon({{136, 168}, {184, 168}, {180, 178}, {140, 178}}, Rgb(60, 24, 16));
    return Half(c.ToPicture(true, 0.03f));
}

// A soft warm glow, round, on black for an additive sprite.
Picture PaintLanternGlow() {
    Canvas c(kW, kH);
    c.Glow(160, 120, 110, Rgb(255, 110, 40), 0.5f);
    c.Glow(160, 120, 55, Rgb(255, 170, 80), 0.6f);
    c.Glow(160, 120, 20, Rgb(255, 230, 170), 0.8f);
    return Half(c.ToPicture(true, 0.03f));
}

// The moon with soft seas and its halo, for an additive layer.
Picture PaintMoon() {
    Canvas c(kW, kH);
    const float cx = 160, cy = 120, r = 70;
    c.Glow(cx, cy, 160, Rgb(120, 140, 200), 0.35f);
    for (int y = 40; y < 200; ++y)
        for (int x = 80; x < 240; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - cx) / r;
            const float dy = (static_cast<float>(y) + 0.5f - cy) / r;
            const float d = std::hypot(dx, dy);
            const float cover = Clamp01((1 - d) * r + 0.5f);
            if (cover <= 0) continue;
            const float z = std::sqrt(std::max(0.0f, 1 - d * d));
            const float light = 0.55f + 0.45f * Clamp01(-0.5f * dx - 0.4f * dy + 0.75f * z);
            const float seas = Fractal(dx * 2.2f + 3, dy * 2.2f + 3, 17, 3);
            const float tone = light * (seas > 0.55f ? 0.78f : 1.0f - 0.25f * seas);
            c.Over(x, y, Scale(Rgb(250, 246, 228), tone), cover);
        }
    return c.ToPicture(true, 0.02f);
}

// "MIRADOR 77" with a warm glow, on black for an additive layer.
Picture PaintTitle() {
    Canvas c(kW, kH);
    const float cell = 5;
    Canvas glow(kW, kH);
    glow.CentredText("MIRADOR 77", 160, 84, cell, Rgb(255, 120, 60), Rgb(255, 60, 120));
    glow.Blur(4, 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) c.Add(x, y, glow.Get(x, y), 1.6f);
    c.CentredText("MIRADOR 77", 160, 84, cell, Rgb(255, 246, 200), Rgb(255, 150, 70));
    c.Line(40, 136, 280, 136, 1.5f, Rgb(255, 170, 110), 0.8f);
    c.CentredText("A LOOKOUT AT DUSK", 160, 146, 2, Rgb(200, 210, 255), Rgb(150, 160, 230));
    return c.ToPicture(true, 0.015f);
}

// A greeting card: a name on a rounded banner in its own colours.
Picture PaintGreeting(const char* name, Colour a, Colour b, int seed) {
    Canvas c(kW, kH);
    const float x0 = 20, x1 = 300, y0 = 80, y1 = 160, radius = 16;
    for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
        for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float qx = std::max({x0 + radius - px, px - (x1 - radius), 0.0f});
            const float qy = std::max({y0 + radius - py, py - (y1 - radius), 0.0f});
            const float cover = Clamp01(radius - std::hypot(qx, qy) + 0.5f);
            const float t = (py - y0) / (y1 - y0);
            const float n = Fractal(px / 50, py / 50, seed, 2);
            Colour fill = Mix(a, b, Clamp01(t * 0.8f + 0.4f * (n - 0.5f)));
            // A light rim along the top edge.
            if (py - y0 < 5) fill = Mix(fill, Rgb(255, 255, 255), 0.35f);
            c.Over(x, y, fill, cover);
        }
    c.CentredText("GREETINGS TO", 160, 90, 1.5f, Rgb(255, 255, 255), Rgb(230, 230, 255));
    const float cell = std::min(5.0f, 250.0f / static_cast<float>(TextWidth(name, 1)));
    // Shadow, then the name.
    c.CentredText(name, 162, 110 + 2, cell, Rgb(20, 10, 30), Rgb(20, 10, 30));
    c.CentredText(name, 160, 110, cell, Rgb(255, 255, 245), Rgb(255, 230, 170));
    return c.ToPicture(true, 0.01f);
}

Picture PaintGreeting1() {
    return PaintGreeting("LUMEN DRIFT", Rgb(60, 90, 200), Rgb(20, 30, 110), 1);
}
Picture PaintGreeting2() {
    return PaintGreeting("PAPER OWLS", Rgb(200, 80, 60), Rgb(110, 20, 40), 2);
}
Picture PaintGreeting3() {
    return PaintGreeting("KESTREL NINE", Rgb(40, 150, 110), Rgb(10, 60, 60), 3);
}
Picture PaintGreeting4() {
    return PaintGreeting("QUIET STATIC", Rgb(150, 70, 190), Rgb(60, 20, 100), 4);
}
Picture PaintGreeting5() {
    return PaintGreeting("ORBITAL TEA", Rgb(220, 150, 40), Rgb(140, 60, 20), 5);
}
Picture PaintGreeting6() {
    return PaintGreeting("FJORDLIGHT", Rgb(70, 170, 210), Rgb(20, 60, 120), 6);
}
Picture PaintGreeting7() {
    return PaintGreeting("NEON ABACUS", Rgb(220, 60, 140), Rgb(90, 20, 90), 7);
}
Picture PaintGreeting8() {
    return PaintGreeting("VELVET LATTICE", Rgb(120, 120, 140), Rgb(40, 40, 70), 8);
}

// The credits, for a vertical scroll of four screens, on black for an
// additive layer: a screen of black above and below, so the roll starts and
// ends on an empty screen, the lines in the two screens between.
Picture PaintCredits() {
    Canvas c(kW, 4 * kH);
    struct Line {
        float gap;  // empty rows above the line
        const char* text;
        float cell;
        bool heading;
    };
    const Line lines[] = {
        {12, "MIRADOR 77", 4, false},
        {24, "A CANDLEWHEEL PRODUCTION", 2, true},
        {36, "CODE", 2, true},
        {8, "THE CANDLEWHEEL CREW", 3, false},
        {30, "MUSIC", 2, true},
        {8, "SYNTHESISED IN C++", 3, false},
        {6, "125 BPM - 88 BARS", 2, false},
        {30, "PICTURES & SCENES", 2, true},
        {8, "PAINTED BY CODE", 3, false},
        {30, "NINE PLUG-INS", 2, true},
        {8, "ONE TIMELINE", 3, false},
        {52, "THANKS FOR WATCHING", 3, false},
    };
    float y = kH;
    for (const Line& l : lines) {
        const Colour top = l.heading ? Rgb(150, 200, 255) : Rgb(255, 244, 210);
        const Colour bottom = l.heading ? Rgb(100, 140, 230) : Rgb(255, 170, 90);
        const float fit = 300.0f / static_cast<float>(TextWidth(l.text, 1));
        const float cell = std::min(l.cell, fit);
        y += l.gap;
        c.CentredText(l.text, 160, y, cell, top, bottom);
        y += 7 * cell;
    }
    return c.ToPicture(true, 0.01f);
}

// ---- Filter and fader pictures ----

// Ramp maps: running forwards, bright pixels change first. The iris closes
// from the edges; its inverse opens from the centre.
Picture PaintIris() {
    Canvas c(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float d =
                std::hypot(static_cast<float>(x) - 160, (static_cast<float>(y) - 120) * 1.8f) / 240;
            const float v = Clamp01(
                d + 0.06f * (Fractal(static_cast<float>(x) / 30, static_cast<float>(y) / 30, 3, 2) -
                             0.5f));
            c.At(x, y) = {v, v, v};
        }
    return c.ToPicture();
}

Picture PaintIrisOpen() {
    Picture p = PaintIris();
    for (uint32_t& v : p.pixels) v = 0xFFFFFF - v;
    return p;
}

Picture PaintSweep() {
    Canvas c(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float n = Fractal(static_cast<float>(x) / 24, static_cast<float>(y) / 24, 8, 3);
            const float v = Clamp01(
                (static_cast<float>(x) + 0.5f * static_cast<float>(y)) / 440 * 0.85f + 0.15f * n);
            c.At(x, y) = {v, v, v};
        }
    return c.ToPicture();
}

// Soft clouds, grey. Four screens wide and seamless for a horizontal scroll;
// squeezed to one screen (as a ramp map) the clouds are round again.
Picture PaintClouds() {
    Canvas c(kScrollPeriod, kH);
    const int cells = kScrollPeriod / 240;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < c.width; ++x) {
            const float n =
                Fractal(static_cast<float>(x) / 240, static_cast<float>(y) / 60, 12, 5, cells);
            const float v = Clamp01((n - 0.5f) * 2.2f + 0.5f);
            c.At(x, y) = {v, v, v};
        }
    return Repeated(c.ToPicture(), kScrollWidth);
}

// An ordered dither: a 16 x 16 Bayer matrix holding each of the 256 levels
// once, tiled over the screen, so a ramp wipe dissolves evenly.
Picture PaintDither() {
    Picture p(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t v = BayerLevel(x % 16, y % 16);
            p.Set(x, y, v << 16 | v << 8 | v);
        }
    return p;
}

// A ramp from the bright top-left corner to the dark bottom-right one.
Picture PaintDiagonal() {
    Canvas c(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float v =
                1 - (static_cast<float>(x) / (kW - 1) + static_cast<float>(y) / (kH - 1)) / 2;
            c.At(x, y) = {v, v, v};
        }
    return c.ToPicture();
}

// Bright in the centre, dark in the corners: an iris opening from the
// centre, round on the screen.
Picture PaintRadial() {
    Canvas c(kW, kH);
    const float corner = std::hypot(kW / 2.0f, kH / 2.0f);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - kW / 2.0f,
                                       static_cast<float>(y) + 0.5f - kH / 2.0f);
            const float v = 1 - d / corner;
            c.At(x, y) = {v, v, v};
        }
    return c.ToPicture();
}

// Subtracted from a frame: darker corners.
Picture PaintVignette() {
    Canvas c(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float d = std::hypot((static_cast<float>(x) - 160) / 160,
                                       (static_cast<float>(y) - 120) / 120);
            const float v = Clamp01((d - 0.55f) * 0.55f);
            c.At(x, y) = {v, v * 0.95f, v * 0.8f};
        }
    return c.ToPicture();
}

// ---- Textures for the scenes: 256 x 256, low in detail so that they hold
// still at 320 x 240 ----

constexpr int kT = 256;

Picture PaintStone() {
    Canvas c(kT, kT);
    // Four courses of four blocks, offset every other course, soft joints.
    for (int y = 0; y < kT; ++y)
        for (int x = 0; x < kT; ++x) {
            const int course = y / 64;
            const float shift = (course % 2) ? 32.0f : 0.0f;
            const float bx = std::fmod(static_cast<float>(x) + shift, 64.0f);
            const float by = std::fmod(static_cast<float>(y), 64.0f);
            const int block = static_cast<int>((static_cast<float>(x) + shift) / 64) % 4;
            const float edge = std::min({bx, 64 - bx, by, 64 - by});
            const float joint = Clamp01(edge / 6);
            const float tone = 0.75f + 0.25f * Hash01(block, course, 5);
            const float n =
                Fractal(static_cast<float>(x) / 32, static_cast<float>(y) / 32, 6, 3, 8, 8);
            const Colour stone = Scale(Mix(Rgb(150, 130, 110), Rgb(200, 180, 150), n), tone);
            // Light from above: the top of each block brighter.
            const Colour lit = Scale(stone, 0.85f + 0.3f * (1 - by / 64));
            c.At(x, y) = Mix(Rgb(60, 50, 45), lit, joint);
        }
    return c.ToPicture();
}

Picture PaintRoof() {
    Canvas c(kT, kT);
    for (int y = 0; y < kT; ++y)
        for (int x = 0; x < kT; ++x) {
            const float row = std::fmod(static_cast<float>(y), 64.0f) / 64;
            const float n =
                Fractal(static_cast<float>(x) / 40, static_cast<float>(y) / 40, 14, 2, 6, 6);
            c.At(x, y) = Scale(Mix(Rgb(150, 50, 30), Rgb(210, 100, 60), n), 0.6f + 0.4f * row);
        }
    return c.ToPicture();
}

// A texture by moonlight: its brightness in a cool blue, dark.
Picture Moonlit(const Picture& day) {
    Picture p(day.width, day.height);
    for (size_t i = 0; i < day.pixels.size(); ++i) {
        const uint32_t c = day.pixels[i];
        const float r = static_cast<float>(c >> 16 & 0xFF), g = static_cast<float>(c >> 8 & 0xFF),
                    b = static_cast<float>(c & 0xFF);
        const float light = 0.3f * r + 0.59f * g + 0.11f * b;
        const auto channel = [&](float k, float own) {
            return static_cast<uint32_t>(std::min(255.0f, light * k + own * 0.06f));
        };
        p.pixels[i] = channel(0.26f, r) << 16 | channel(0.32f, g) << 8 | channel(0.5f, b);
    }
    return p;
}

// The tower's stones by night, with one warm window that shows six times
// round the tower.
Picture PaintStoneNight() {
    Picture p = Moonlit(PaintStone());
    for (int y = 150; y < 170; ++y)
        for (int x = 40; x < 52; ++x) p.Set(x, y, y < 153 ? 0x40302A : 0xFFC070);
    return p;
}

Picture PaintRoofNight() {
    return Moonlit(PaintRoof());
}

Picture PaintLand() {
    Canvas c(kT, kT);
    for (int y = 0; y < kT; ++y)
        for (int x = 0; x < kT; ++x) {
            const float n =
                Fractal(static_cast<float>(x) / 64, static_cast<float>(y) / 64, 20, 3, 4, 4);
            const float m =
                Fractal(static_cast<float>(x) / 32, static_cast<float>(y) / 32, 21, 2, 8, 8);
            Colour grass = Mix(Rgb(50, 90, 50), Rgb(120, 140, 60), n);
            grass = Mix(grass, Rgb(150, 120, 80), Clamp01((m - 0.62f) * 5));
            c.At(x, y) = grass;
        }
    return c.ToPicture();
}

// The rings of the finale: hues around the ring, light across the tube.
Picture PaintRings() {
    Canvas c(kT, kT);
    for (int y = 0; y < kT; ++y)
        for (int x = 0; x < kT; ++x) {
            const float u = static_cast<float>(x) / kT, v = static_cast<float>(y) / kT;
            const float hue = 0.5f + 0.5f * std::cos(2 * kPi * u);
            const Colour base = Mix(Rgb(40, 200, 255), Rgb(255, 70, 170), hue);
            // Bright on the outside of the tube, dark inside.
            const float light = 0.35f + 0.65f * (0.5f + 0.5f * std::cos(2 * kPi * v));
            const float band = 0.85f + 0.15f * std::cos(2 * kPi * u * 4);
            c.At(x, y) = Scale(base, light * band);
        }
    return c.ToPicture();
}

// A floor tile of the finale: one soft-edged glowing square.
Picture PaintPanel() {
    Canvas c(kT, kT);
    for (int y = 0; y < kT; ++y)
        for (int x = 0; x < kT; ++x) {
            const float ex = std::min(static_cast<float>(x), static_cast<float>(kT - 1 - x));
            const float ey = std::min(static_cast<float>(y), static_cast<float>(kT - 1 - y));
            const float edge = std::min(ex, ey);
            const float glow = std::exp(-edge / 24);
            c.At(x, y) = Mix(Rgb(12, 10, 40), Rgb(90, 220, 255), glow);
        }
    return c.ToPicture();
}

}  // namespace

uint32_t BayerLevel(int x, int y) {
    // The 2 x 2 pattern 0 2 / 3 1 nested four times: the lowest bits of x
    // and y choose the level's highest pair of bits, so neighbours are far
    // apart in level.
    uint32_t level = 0;
    for (int bit = 0; bit < 4; ++bit) {
        const uint32_t bx = static_cast<uint32_t>(x >> bit & 1);
        const uint32_t by = static_cast<uint32_t>(y >> bit & 1);
        level = level << 2 | ((bx ^ by) << 1 | by);
    }
    return level;
}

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

// A stand-in for sprites textured by the effect's input: such a sprite is
// drawn only when it names a picture, and the picture itself is never shown.
Picture PaintInputStandIn() {
    return Picture(4, 3);
}

std::vector<PictureJob> ProductionPictures() {
    return {
        {"panorama.bmp", PaintDuskSky},
        {"ridge_far.bmp", PaintFarRidge},
        {"ridge_near.bmp", PaintNearRidge},
        {"night.bmp", PaintNight},
        {"sea.bmp", PaintSea},
        {"bird.bmp", PaintBird},
        {"lantern.bmp", PaintLantern},
        {"moon.bmp", PaintMoon},
        {"title.bmp", PaintTitle},
        {"greet1.bmp", PaintGreeting1},
        {"greet2.bmp", PaintGreeting2},
        {"greet3.bmp", PaintGreeting3},
        {"greet4.bmp", PaintGreeting4},
        {"greet5.bmp", PaintGreeting5},
        {"greet6.bmp", PaintGreeting6},
        {"greet7.bmp", PaintGreeting7},
        {"greet8.bmp", PaintGreeting8},
        {"credits.bmp", PaintCredits},
        {"iris.bmp", PaintIris},
        {"iris_open.bmp", PaintIrisOpen},
        {"sweep.bmp", PaintSweep},
        {"clouds.bmp", PaintClouds},
        {"dither.bmp", PaintDither},
        {"diagonal.bmp", PaintDiagonal},
        {"radial.bmp", PaintRadial},
        {"lantern_glow.bmp", PaintLanternGlow},
        {"input.bmp", PaintInputStandIn},

        {"vignette.bmp", PaintVignette},
        {"stone.bmp", PaintStone},
        {"roof.bmp", PaintRoof},
        {"stone_night.bmp", PaintStoneNight},
        {"roof_night.bmp", PaintRoofNight},
        {"land.bmp", PaintLand},

        {"rings.bmp", PaintRings},
        {"panel.bmp", PaintPanel},
    };
}
