/*
 * Holds the band layouts for eight sample-rate indices and fills, in InitLayer3Tables, the gain,
 * 4/3 power and intensity ratio tables used by requantisation and stereo. Each band table lists
 * every band's first line plus a closing entry. The computed arrays stay zero until
 * InitLayer3Tables runs.
 */
#include "layer3_tables.h"

#include <cmath>

namespace audiodec {

// 23 starts per row bound 22 long bands, with 576 closing band 21.
const int16_t kLongBandStart[8][23] = {{0,  4,  8,   12,  16,  20,  24,  30,  36,  44,  52, 62,
                                        74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
                                       {0,  4,  8,   12,  16,  20,  24,  30,  36,  42,  50, 60,
                                        72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
                                       {0,  4,   8,   12,  16,  20,  24,  30,  36,  44,  54, 66,
                                        82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
                                       {0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
                                        116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
                                       {0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
                                        114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
                                       {0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
                                        116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
                                       {0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
                                        116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
                                       {0,   12,  24,  36,  48,  60,  72,  88,  108, 132, 160, 192,
                                        232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576}};

// 14 starts per row bound 13 short bands of one window; three windows of 192 make 576 lines.
const int16_t kShortBandStart[8][14] = {
    {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192},
    {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192},
    {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192},
    {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192},
    {0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 192}};

// Added to long scale factors when preflag is set.
const uint8_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

float gGain[512];
float gPow43[kPowTableSize];
float gIntensity[7][2];
float gIntensityLsf[2][kLsfPositions][2];

void InitLayer3Tables() {
    // gGain[i] is 2^((i - kGainOffset) / 4), so every four index steps double the value.
    for (int i = 0; i < 512; ++i) gGain[i] = static_cast<float>(std::exp2((i - kGainOffset) / 4.0));
    for (int v = 0; v < kPowTableSize; ++v)
        gPow43[v] = static_cast<float>(std::pow(static_cast<double>(v), 4.0 / 3.0));
    for (int p = 0; p < 7; ++p) {
        // Position 6 sends everything to the left. Below 6, t = tan(p * pi / 12) splits the sample
        // as t / (1 + t) and 1 / (1 + t): p 0 gives 0 and 1, p 3 gives 0.5 and 0.5.
        if (p == 6) {
            gIntensity[p][0] = 1.0f;
            gIntensity[p][1] = 0.0f;
            continue;
        }
        const double t = std::tan(p * M_PI / 12.0);
        gIntensity[p][0] = static_cast<float>(t / (1.0 + t));
        gIntensity[p][1] = static_cast<float>(1.0 / (1.0 + t));
    }
    for (int scale = 0; scale < 2; ++scale) {
        // b is 2^(-1/4) or 2^(-1/2). Odd p scales the left by b^((p + 1) / 2), even p above 0
        // scales the right by b^(p / 2), and p 0 leaves both at 1; for example scale 1 with p 3
        // gives a left ratio of 0.5.
        const double b = std::exp2(-(scale + 1) / 4.0);
        for (int p = 0; p < kLsfPositions; ++p) {
            double l = 1.0, r = 1.0;
            if (p & 1)
                l = std::pow(b, (p + 1) / 2);
            else if (p > 0)
                r = std::pow(b, p / 2);
            gIntensityLsf[scale][p][0] = static_cast<float>(l);
            gIntensityLsf[scale][p][1] = static_cast<float>(r);
        }
    }
}

}  // namespace audiodec
