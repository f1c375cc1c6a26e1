// Layer III tables: scale-factor bands, pre-emphasis, gains, powers,
// intensity ratios.
#pragma once

#include <cstdint>

namespace audiodec {

void InitLayer3Tables();

// Start lines of the long bands 0..22 and of the short bands 0..13 (within
// one window), per frequency index, and for 8000 Hz as index 7.
extern const int16_t kLongBandStart[8][23];
extern const int16_t kShortBandStart[8][14];
extern const uint8_t kPretab[22];

constexpr int kGainOffset = 400;
// gGain[q + kGainOffset] = 2^(q / 4) for q from -400 to 111.
extern float gGain[512];
inline float Gain(int q) {
    q += kGainOffset;
    if (q < 0) q = 0;
    if (q > 511) q = 511;
    return gGain[q];
}

// v^(4/3) for v = 0..8206.
constexpr int kPowTableSize = 8207;
extern float gPow43[kPowTableSize];

// Intensity ratios: MPEG-1 by position 0..6; LSF by scale (0, 1) and
// position 0..30 (a 5-bit position of 31 is the illegal one). [0] is the
// left factor, [1] the right one.
constexpr int kLsfPositions = 31;
extern float gIntensity[7][2];
extern float gIntensityLsf[2][kLsfPositions][2];

}  // namespace audiodec
