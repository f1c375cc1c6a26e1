#include <algorithm>

#include "player/sequence/blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// (x * a) >> 8 for 16 unsigned bytes.
inline __m128i ScaleBytes(__m128i x, __m128i a16, __m128i zero) {
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), a16), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), a16), 8);
    return _mm_packus_epi16(lo, hi);
}

// (x * y) >> 8 for 16 unsigned byte pairs.
inline __m128i MultiplyBytes(__m128i x, __m128i y, __m128i zero) {
    const __m128i lo = _mm_srli_epi16(
        _mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero)), 8);
    const __m128i hi = _mm_srli_epi16(
        _mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero)), 8);
    return _mm_packus_epi16(lo, hi);
}

// (l * a + g * (255 - a)) >> 8; the sum stays below 65536.
inline __m128i MixBytes(__m128i g, __m128i l, __m128i a16, __m128i rest16, __m128i zero) {
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(l, zero), a16),
                      _mm_mullo_epi16(_mm_unpacklo_epi8(g, zero), rest16)),
        8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(l, zero), a16),
                      _mm_mullo_epi16(_mm_unpackhi_epi8(g, zero), rest16)),
        8);
    return _mm_packus_epi16(lo, hi);
}

template <int Mode, bool Full>
size_t BlendSimd(const uint8_t* background, const uint8_t* image, uint8_t* output, size_t count,
                 unsigned a) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a16 = _mm_set1_epi16(static_cast<short>(a));
    const __m128i rest16 = _mm_set1_epi16(static_cast<short>(255 - a));
    const __m128i rest8 = _mm_set1_epi8(static_cast<char>(255 - a));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(background + i));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + i));
        __m128i r;
        if constexpr (Mode == 0) {
            r = Full ? l : MixBytes(g, l, a16, rest16, zero);
        } else if constexpr (Mode == 1) {
            r = _mm_adds_epu8(g, Full ? l : ScaleBytes(l, a16, zero));
        } else if constexpr (Mode == 2) {
            r = MultiplyBytes(g, Full ? l : _mm_adds_epu8(l, rest8), zero);
        } else if constexpr (Mode == 3) {
            r = _mm_subs_epu8(g, Full ? l : ScaleBytes(l, a16, zero));
        } else {
            r = _mm_xor_si128(g, Full ? l : ScaleBytes(l, a16, zero));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output + i), r);
    }
    return i;
}

template <int Mode>
size_t BlendMode(const uint8_t* g, const uint8_t* l, uint8_t* out, size_t count, unsigned a) {
    return a == 255 ? BlendSimd<Mode, true>(g, l, out, count, a)
                    : BlendSimd<Mode, false>(g, l, out, count, a);
}

}  // namespace

void BlendBytes(const uint8_t* background, const uint8_t* image, uint8_t* output, size_t count,
                int32_t mode, int32_t opacity) {
    const unsigned a = static_cast<unsigned>(std::clamp(opacity, 0, 255));
    size_t done = 0;
    switch (mode) {
        case 0: done = BlendMode<0>(background, image, output, count, a); break;
        case 1: done = BlendMode<1>(background, image, output, count, a); break;
        case 2: done = BlendMode<2>(background, image, output, count, a); break;
        case 3: done = BlendMode<3>(background, image, output, count, a); break;
        case 4: done = BlendMode<4>(background, image, output, count, a); break;
        default: return;
    }
    BlendBytesPlain(background + done, image + done, output + done, count - done, mode, opacity);
}

#else

void BlendBytes(const uint8_t* background, const uint8_t* image, uint8_t* output, size_t count,
                int32_t mode, int32_t opacity) {
    BlendBytesPlain(background, image, output, count, mode, opacity);
}

#endif
