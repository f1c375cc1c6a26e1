/*
 * Turns 32 subband values per channel and slot into 16-bit PCM through a polyphase filter bank.
 * InitSynthesisTables must run first, to expand the half window into gWindow and fill the cosine
 * factors of the recursive DCT. Synthesise matrixes every slot into a 64-value vector written
 * backwards into the channel's ring in DecoderState (slot i at synthPos - 1 - i). It then windows
 * each slot over 16 ring vectors that reach into older slots, and converts the sums to interleaved
 * pairs, keeping every 2nd or 4th sample under reduction. SynthesiseSlots picks the fast variant
 * (four slots at once where SSE2 is built) unless the kernel level is plain.
 */
#include "synthesis.h"

#include <cmath>

#include "simd.h"

namespace audiodec {
namespace {

// First half of the synthesis window, times 65536, with the sign of every
// second 64-entry block flipped so that the curve is smooth.
constexpr int kWindowBase[257] = {
    0,     -1,    -1,    -1,    -1,    -1,    -1,    -2,    -2,    -2,    -2,    -3,    -3,
    -4,    -4,    -5,    -5,    -6,    -7,    -7,    -8,    -9,    -10,   -11,   -13,   -14,
    -16,   -17,   -19,   -21,   -24,   -26,   -29,   -31,   -35,   -38,   -41,   -45,   -49,
    -53,   -58,   -63,   -68,   -73,   -79,   -85,   -91,   -97,   -104,  -111,  -117,  -125,
    -132,  -139,  -147,  -154,  -161,  -169,  -176,  -183,  -190,  -196,  -202,  -208,  -213,
    -218,  -222,  -225,  -227,  -228,  -228,  -227,  -224,  -221,  -215,  -208,  -200,  -189,
    -177,  -163,  -146,  -127,  -106,  -83,   -57,   -29,   2,     36,    72,    111,   153,
    197,   244,   294,   347,   401,   459,   519,   581,   645,   711,   779,   848,   919,
    991,   1064,  1137,  1210,  1283,  1356,  1428,  1498,  1567,  1634,  1698,  1759,  1817,
    1870,  1919,  1962,  2001,  2032,  2057,  2075,  2085,  2087,  2080,  2063,  2037,  2000,
    1952,  1893,  1822,  1739,  1644,  1535,  1414,  1280,  1131,  970,   794,   605,   402,
    185,   -45,   -288,  -545,  -814,  -1095, -1388, -1692, -2006, -2330, -2663, -3004, -3351,
    -3705, -4063, -4425, -4788, -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597, -7910,
    -8209, -8491, -8755, -8998, -9219, -9416, -9585, -9727, -9838, -9916, -9959, -9966, -9935,
    -9863, -9750, -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134, -6574, -5959, -5288,
    -4561, -3776, -2935, -2037, -1082, -70,   998,   2122,  3300,  4533,  5818,  7154,  8540,
    9975,  11455, 12980, 14548, 16155, 17799, 19478, 21189, 22929, 24694, 26482, 28289, 30112,
    31947, 33791, 35640, 37489, 39336, 41176, 43006, 44821, 46617, 48390, 50137, 51853, 53534,
    55178, 56778, 58333, 59838, 61289, 62684, 64019, 65290, 66494, 67629, 68692, 69679, 70590,
    71420, 72169, 72835, 73415, 73908, 74313, 74630, 74856, 74992, 75038};

// Filled by InitSynthesisTables. Window reads 64 entries per q step: the first 32 against an even
// ring vector, the other 32 against an odd one.
alignas(16) float gWindow[512];
// One table per DCT level, each holding n/2 factors for an n-point step; the single entry of
// gDctCos2 is 1 / (2 cos(pi/4)), about 0.7071.
float gDctCos32[16], gDctCos16[8], gDctCos8[4], gDctCos4[2], gDctCos2[1];

// One level of the even/odd split: a DCT-II of n points from two of n / 2.
template <int N, typename T>
inline void Dct(const T* in, T* out, const float* const* cosTabs) {
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        constexpr int kHalf = N / 2;
        T a[kHalf], b[kHalf], ra[kHalf], rb[kHalf];
        const float* c = cosTabs[0];
        // Folding: the sums a feed the even outputs, and the differences scaled by 1 / (2 cos(pi
        // (2i+1) / 2N)) feed the odd ones.
        for (int i = 0; i < kHalf; ++i) {
            a[i] = in[i] + in[N - 1 - i];
            b[i] = (in[i] - in[N - 1 - i]) * c[i];
        }
        Dct<kHalf, T>(a, ra, cosTabs + 1);
        Dct<kHalf, T>(b, rb, cosTabs + 1);
        // Odd outputs sum neighbouring results of the difference DCT, except the last, which
        // stands alone.
        for (int k = 0; k < kHalf - 1; ++k) {
            out[2 * k] = ra[k];
            out[2 * k + 1] = rb[k] + rb[k + 1];
        }
        out[N - 2] = ra[kHalf - 1];
        out[N - 1] = rb[kHalf - 1];
    }
}

// Ordered by size because each recursion level advances cosTabs by one while halving N: 32, 16, 8,
// 4, 2.
const float* const gDctTabs[5] = {gDctCos32, gDctCos16, gDctCos8, gDctCos4, gDctCos2};

void FillCos(float* tab, int n) {
    for (int i = 0; i < n / 2; ++i)
        tab[i] = static_cast<float>(1.0 / (2.0 * std::cos(M_PI * (2 * i + 1) / (2.0 * n))));
}

// Matrixing for one channel: the 64 values of the standard's V vector.
void StoreV(const float* subbands, float* v) {
    float x[32];
    Dct<32, float>(subbands, x, gDctTabs);
    // Indices mirror and change sign around the DCT outputs: v[17] = -x[31], v[47] = -x[1], v[48]
    // = -x[0].
    for (int j = 0; j < 16; ++j) v[j] = x[16 + j];
    v[16] = 0.0f;
    for (int j = 17; j < 48; ++j) v[j] = -x[48 - j];
    for (int j = 48; j < 64; ++j) v[j] = -x[j - 48];
}

#if AUDIODEC_SSE2
using Lanes = float __attribute__((vector_size(16)));

// Matrixing for four slots at once, one per lane.
void StoreV4(const float (*subbands)[32], float* const* v) {
    Lanes in[32], x[32], out[64];
    // Each 4x4 transpose turns four slots' rows into lanes, so lane k of in[sb] holds subband sb
    // of slot k, and one DCT on Lanes transforms four slots.
    for (int sb = 0; sb < 32; sb += 4) {
        __m128 r0 = _mm_loadu_ps(subbands[0] + sb), r1 = _mm_loadu_ps(subbands[1] + sb);
        __m128 r2 = _mm_loadu_ps(subbands[2] + sb), r3 = _mm_loadu_ps(subbands[3] + sb);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        in[sb] = r0;
        in[sb + 1] = r1;
        in[sb + 2] = r2;
        in[sb + 3] = r3;
    }
    Dct<32, Lanes>(in, x, gDctTabs);
    for (int j = 0; j < 16; ++j) out[j] = x[16 + j];
    out[16] = Lanes{0.0f, 0.0f, 0.0f, 0.0f};
    for (int j = 17; j < 48; ++j) out[j] = -x[48 - j];
    for (int j = 48; j < 64; ++j) out[j] = -x[j - 48];
    // Transposing back returns each slot's 64 values to its own row; _mm_store_ps needs every ring
    // row to be 16-byte aligned.
    for (int j = 0; j < 64; j += 4) {
        __m128 r0 = out[j], r1 = out[j + 1], r2 = out[j + 2], r3 = out[j + 3];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_store_ps(v[0] + j, r0);
        _mm_store_ps(v[1] + j, r1);
        _mm_store_ps(v[2] + j, r2);
        _mm_store_ps(v[3] + j, r3);
    }
}
#endif

// Masking wraps ring indices, which requires kRingSize to be a power of two.
constexpr int kRingMask = DecoderState::kRingSize - 1;

// Windowing of the slot whose V vectors sit at ring position pos, for one
// or two channels (the two share the window coefficient loads).
template <int kChannels>
void Window(const float (*ringL)[64], const float (*ringR)[64], int pos, float* accL, float* accR) {
    float l[32] = {}, r[32] = {};
    // Eight steps over 16 consecutive ring vectors: the even one of each pair supplies its first
    // 32 values, the odd one its last 32.
    for (int q = 0; q < 8; ++q) {
        const int even = (pos + 2 * q) & kRingMask;
        const int odd = (pos + 2 * q + 1) & kRingMask;
        const float* de = gWindow + 64 * q;
        const float* dd = de + 32;
        const float* ve = ringL[even];
        const float* vo = ringL[odd] + 32;
        for (int j = 0; j < 32; ++j) l[j] += de[j] * ve[j] + dd[j] * vo[j];
        if constexpr (kChannels == 2) {
            const float* we = ringR[even];
            const float* wo = ringR[odd] + 32;
            for (int j = 0; j < 32; ++j) r[j] += de[j] * we[j] + dd[j] * wo[j];
        }
    }
    for (int j = 0; j < 32; ++j) accL[j] = l[j];
    if constexpr (kChannels == 2)
        for (int j = 0; j < 32; ++j) accR[j] = r[j];
}

template <bool kFast>
void WriteSlot(const float* accL, const float* accR, int reduction, int16_t* out) {
    if (reduction == 0) {
        if constexpr (kFast)
            ConvertInterleaved(accL, accR, out);
        else
            ConvertInterleavedPlain(accL, accR, out);
        return;
    }
    // Keeps every step-th sum: reduction 1 gives 16 samples from indices 0, 2, ..., 30, and
    // reduction 2 gives 8 from 0, 4, ..., 28.
    const int step = 1 << reduction;
    const int count = 32 >> reduction;
    for (int i = 0; i < count; ++i) {
        out[2 * i] = ToSample(accL[i * step]);
        out[2 * i + 1] = ToSample(accR[i * step]);
    }
}

// kFast: four slots at a time through the matrixing and the fast conversion.
template <bool kFast>
void Synthesise(DecoderState& s, const float (*left)[32], const float (*right)[32], int count,
                int16_t* out) {
    const int reduction = s.reduction;
    const int base = s.synthPos;
    const float(*inputs[2])[32] = {left, right};
    // Channel 1's ring is matrixed only when right is given; for mono both output channels come
    // from channel 0.
    for (int ch = 0; ch < (right ? 2 : 1); ++ch) {
        float(*ring)[64] = s.synthRing[ch];
        int i = 0;
#if AUDIODEC_SSE2
        if constexpr (kFast) {
            for (; i + 4 <= count; i += 4) {
                // Four consecutive slots go to ring rows base-1-i down to base-4-i, the same rows
                // the scalar loop would use; the remaining count % 4 slots fall to StoreV.
                float* const v[4] = {
                    ring[(base - 1 - i) & kRingMask], ring[(base - 2 - i) & kRingMask],
                    ring[(base - 3 - i) & kRingMask], ring[(base - 4 - i) & kRingMask]};
                StoreV4(inputs[ch] + i, v);
            }
        }
#endif
        for (; i < count; ++i) StoreV(inputs[ch][i], ring[(base - 1 - i) & kRingMask]);
    }
    alignas(16) float accL[32];
    alignas(16) float accR[32];
    const int advance = 2 * (32 >> reduction);
    for (int i = 0; i < count; ++i) {
        const int pos = (base - 1 - i) & kRingMask;
        if (right)
            Window<2>(s.synthRing[0], s.synthRing[1], pos, accL, accR);
        else
            Window<1>(s.synthRing[0], nullptr, pos, accL, accR);
        WriteSlot<kFast>(accL, right ? accR : accL, reduction, out);
        out += advance;
    }
    // The next call continues just below this call's slots, so its windows reach back into them.
    s.synthPos = (base - count) & kRingMask;
}

}  // namespace

void InitSynthesisTables() {
    for (int i = 0; i < 512; ++i) {
        // Mirror of the stored half: i = 300 reads kWindowBase[212]. The sign flips on blocks
        // where bit 6 of i is set, so i = 100 in block 1 gets a minus.
        const int base = kWindowBase[i <= 256 ? i : 512 - i];
        const float sign = ((i >> 6) & 1) ? -1.0f : 1.0f;
        gWindow[i] = sign * static_cast<float>(base) * 0.5f;  // / 65536 * 32768
    }
    FillCos(gDctCos32, 32);
    FillCos(gDctCos16, 16);
    FillCos(gDctCos8, 8);
    FillCos(gDctCos4, 4);
    FillCos(gDctCos2, 2);
}

void Dct32(const float* in, float* out) {
    Dct<32, float>(in, out, gDctTabs);
}

void ConvertInterleaved(const float* left, const float* right, int16_t* out) {
#if AUDIODEC_SSE2
    const __m128 lo = _mm_set1_ps(-32767.0f);
    const __m128 hi = _mm_set1_ps(32766.0f);
    for (int i = 0; i < 32; i += 8) {
        // max/min return the bound for NaN; conversion rounds to nearest even.
        const __m128i l0 = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_load_ps(left + i), lo), hi));
        const __m128i l1 =
            _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_load_ps(left + i + 4), lo), hi));
        const __m128i r0 = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_load_ps(right + i), lo), hi));
        const __m128i r1 =
            _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_load_ps(right + i + 4), lo), hi));
        const __m128i l16 = _mm_packs_epi32(l0, l1);
        const __m128i r16 = _mm_packs_epi32(r0, r1);
        // unpacklo interleaves the first four left and right values as L R L R, and unpackhi the
        // next four, filling 16 outputs per pass.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi16(l16, r16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 8), _mm_unpackhi_epi16(l16, r16));
    }
#else
    ConvertInterleavedPlain(left, right, out);
#endif
}

void ConvertInterleavedPlain(const float* left, const float* right, int16_t* out) {
    for (int i = 0; i < 32; ++i) {
        out[2 * i] = ToSample(left[i]);
        out[2 * i + 1] = ToSample(right[i]);
    }
}

void SynthesiseSlots(DecoderState& s, const float (*left)[32], const float (*right)[32], int count,
                     int16_t* out) {
    // Avx2 also takes this path. In builds without SSE2, Synthesise<true> differs from the plain
    // variant only in calling ConvertInterleaved, which is then the plain loop.
    switch (KernelSimd()) {
        case SimdLevel::Avx2:
        case SimdLevel::Sse2:
            Synthesise<true>(s, left, right, count, out);
            break;
        case SimdLevel::Plain:
            Synthesise<false>(s, left, right, count, out);
            break;
    }
}

void SynthesiseSlotsPlain(DecoderState& s, const float (*left)[32], const float (*right)[32],
                          int count, int16_t* out) {
    Synthesise<false>(s, left, right, count, out);
}

}  // namespace audiodec
