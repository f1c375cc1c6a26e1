/*
 * Turns one channel's 576 requantised lines per granule into 18 time slots of 32 subband samples.
 * gTables is built once during static initialisation and supplies the alias butterfly
 * coefficients, the DCT cosines and four windows. HybridTransform alias-reduces the subband
 * boundaries. It then runs a 36-point inverse MDCT for each long subband, or three 12-point ones
 * for each short subband. Each output adds the first half of the span to the overlap saved from
 * the previous granule and saves the second half, and odd slots of odd subbands are negated at the
 * end. Imdct36 picks the SSE2 path at run time and otherwise falls back to Imdct36Plain, which
 * computes the same sums.
 */
#include <cmath>

#include "layer3.h"
#include "simd.h"

namespace audiodec {
namespace {

struct HybridTables {
    float cs[8], ca[8];
    alignas(16) float cos18[18][20];  // [k][m] of the 18-point DCT-IV, rows padded with zeros
    float cos6[6][6];
    float window[4][36];  // block types 0..3 (2 holds the 12-point window)
    HybridTables() {
        const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
        for (int i = 0; i < 8; ++i) {
            // Dividing by sqrt(1 + c*c) makes cs*cs + ca*ca equal 1, so each butterfly in
            // AliasReduce is a rotation.
            const double d = std::sqrt(1.0 + c[i] * c[i]);
            cs[i] = static_cast<float>(1.0 / d);
            ca[i] = static_cast<float>(c[i] / d);
        }
        // Columns 18 and 19 are zero so each row splits into five aligned groups of four for the
        // SSE loop; the two extra sums come out zero.
        for (int k = 0; k < 18; ++k)
            for (int m = 0; m < 20; ++m)
                cos18[k][m] =
                    m < 18 ? static_cast<float>(std::cos(M_PI / 72.0 * (2 * m + 1) * (2 * k + 1)))
                           : 0.0f;
        for (int k = 0; k < 6; ++k)
            for (int m = 0; m < 6; ++m)
                cos6[k][m] = static_cast<float>(std::cos(M_PI / 24.0 * (2 * m + 1) * (2 * k + 1)));
        // Window 1 rises like the long window over 0..17, stays 1 over 18..23, falls with a
        // 12-point sine over 24..29 and is zero after that. Window 3 is its mirror, and window 2
        // is a 12-point sine over 0..11 only.
        for (int i = 0; i < 36; ++i) {
            const double longWin = std::sin(M_PI / 36.0 * (i + 0.5));
            window[0][i] = static_cast<float>(longWin);
            double w1, w3;
            if (i < 18)
                w1 = longWin;
            else if (i < 24)
                w1 = 1.0;
            else if (i < 30)
                w1 = std::sin(M_PI / 12.0 * (i - 18 + 0.5));
            else
                w1 = 0.0;
            if (i < 6)
                w3 = 0.0;
            else if (i < 12)
                w3 = std::sin(M_PI / 12.0 * (i - 6 + 0.5));
            else if (i < 18)
                w3 = 1.0;
            else
                w3 = longWin;
            window[1][i] = static_cast<float>(w1);
            window[3][i] = static_cast<float>(w3);
            window[2][i] = i < 12 ? static_cast<float>(std::sin(M_PI / 12.0 * (i + 0.5))) : 0.0f;
        }
    }
};
const HybridTables gTables;

// For each of the first boundaries subband boundaries, the eight lines on each side are paired
// outward from it and rotated: at sb 1, xr[17 - i] pairs with xr[18 + i].
void AliasReduce(float* xr, int boundaries) {
    for (int sb = 1; sb <= boundaries; ++sb) {
        float* lo = xr + 18 * sb - 1;
        float* hi = xr + 18 * sb;
        for (int i = 0; i < 8; ++i) {
            const float a = lo[-i];
            const float b = hi[i];
            lo[-i] = a * gTables.cs[i] - b * gTables.ca[i];
            hi[i] = b * gTables.cs[i] + a * gTables.ca[i];
        }
    }
}

// Unfolds 18 DCT outputs into 36 samples: the first 9 from z[9..17], the next 18 from z[17] down
// to z[0] negated, and the last 9 from z[0..8] negated, each times its window value.
void WindowSpan(const float* z, const float* window, float* span) {
    for (int n = 0; n < 9; ++n) span[n] = z[n + 9] * window[n];
    for (int n = 9; n < 27; ++n) span[n] = -z[26 - n] * window[n];
    for (int n = 27; n < 36; ++n) span[n] = -z[n - 27] * window[n];
}

}  // namespace

// 36-point inverse MDCT with window; span receives 36 values. The 18-point
// DCT-IV at its core runs four outputs at a time.
void Imdct36(const float* x, const float* window, float* span) {
#if AUDIODEC_SSE2
    // The run-time level is checked so that the plain kernel can be chosen even in an SSE2 build.
    if (KernelSimd() == SimdLevel::Plain) {
        Imdct36Plain(x, window, span);
        return;
    }
    __m128 acc[5] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(),
                     _mm_setzero_ps()};
    // Each input is broadcast and multiplied into its whole cosine row, so acc ends up holding
    // z[m] = sum over k of x[k] * cos18[k][m], in the same k order as the plain loop.
    for (int k = 0; k < 18; ++k) {
        const __m128 v = _mm_set1_ps(x[k]);
        const float* c = gTables.cos18[k];
        for (int j = 0; j < 5; ++j)
            acc[j] = _mm_add_ps(acc[j], _mm_mul_ps(v, _mm_load_ps(c + 4 * j)));
    }
    alignas(16) float z[20];
    for (int j = 0; j < 5; ++j) _mm_store_ps(z + 4 * j, acc[j]);
    WindowSpan(z, window, span);
#else
    Imdct36Plain(x, window, span);
#endif
}

void Imdct36Plain(const float* x, const float* window, float* span) {
    float z[18] = {};
    for (int k = 0; k < 18; ++k)
        for (int m = 0; m < 18; ++m) z[m] += x[k] * gTables.cos18[k][m];
    WindowSpan(z, window, span);
}

namespace {

// Three overlapping 12-point transforms of interleaved short lines.
void Imdct12x3(const float* x, float* span) {
    // Cleared first because the three windows add into overlapping parts of the span.
    for (int i = 0; i < 36; ++i) span[i] = 0.0f;
    const float* window = gTables.window[2];
    for (int w = 0; w < 3; ++w) {
        float z[6] = {};
        for (int k = 0; k < 6; ++k) {
            const float v = x[3 * k + w];
            for (int m = 0; m < 6; ++m) z[m] += v * gTables.cos6[k][m];
        }
        // Window w's 12 outputs start at 6 + 6w, so the windows cover 6..17, 12..23 and 18..29,
        // and span 0..5 and 30..35 stay zero.
        float* out = span + 6 + 6 * w;
        for (int n = 0; n < 3; ++n) out[n] += z[n + 3] * window[n];
        for (int n = 3; n < 9; ++n) out[n] += -z[8 - n] * window[n];
        for (int n = 9; n < 12; ++n) out[n] += -z[n - 9] * window[n];
    }
}

}  // namespace

void HybridTransform(float* xr, int lines, const Layer3Granule& g, int sbLimit,
                     float (*overlap)[18], float (*out)[32]) {
    // Subbands holding lines, rounded up: 100 lines give 6.
    int count = (lines + 17) / 18;
    if (g.blockType != 2) {
        // 32 subbands have at most 31 boundaries between them.
        const int boundaries = count < 31 ? count : 31;
        AliasReduce(xr, boundaries);
        if (count < 32 && lines > 0) ++count;
    } else if (g.mixed) {
        AliasReduce(xr, 1);
        if (count < 2) count = 2;
    }
    // Subbands from sbLimit on skip the transform and take the loop below.
    if (count > sbLimit) count = sbLimit;

    float span[36];
    for (int sb = 0; sb < count; ++sb) {
        const float* x = xr + 18 * sb;
        // With the mixed flag, subbands 0 and 1 take the normal long window
        // whatever the block type.
        if (g.mixed && sb < 2)
            Imdct36(x, gTables.window[0], span);
        else if (g.blockType != 2)
            Imdct36(x, gTables.window[g.blockType], span);
        else
            Imdct12x3(x, span);
        float* ov = overlap[sb];
        for (int t = 0; t < 18; ++t) {
            out[t][sb] = span[t] + ov[t];
            ov[t] = span[18 + t];
        }
    }
    // Untransformed subbands emit their saved overlap and clear it, so they fall silent one
    // granule later.
    for (int sb = count; sb < 32; ++sb) {
        float* ov = overlap[sb];
        for (int t = 0; t < 18; ++t) {
            out[t][sb] = ov[t];
            ov[t] = 0.0f;
        }
    }
    // Negates out[1][1], out[1][3] and so on up to out[17][31].
    for (int t = 1; t < 18; t += 2)
        for (int sb = 1; sb < 32; sb += 2) out[t][sb] = -out[t][sb];
}

}  // namespace audiodec
