// Compiled with AVX2 enabled; only called when the processor has it.

#include "blend.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "blend_kernels.h"

namespace {

// Maps the shared blend kernel's operations onto 256-bit AVX2 intrinsics, so each loop step blends
// 32 bytes.
struct Avx2Ops {
    using V = __m256i;
    static constexpr size_t kBytes = 32;
    static V Zero() { return _mm256_setzero_si256(); }
    static V Set16(short v) { return _mm256_set1_epi16(v); }
    static V Set8(char v) { return _mm256_set1_epi8(v); }
    static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    // Unpack and pack both work within 128-bit lanes, so they pair up.
    static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V Mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    // Shifting each 16-bit lane right by 8 gives the >> 8 of every blend formula.
    static V Srl8(V a) { return _mm256_srli_epi16(a, 8); }
    // The saturating pack folds the 16-bit results back to bytes. Because the unpack before it
    // also works per 128-bit lane, the bytes come back in their loaded order.
    static V PackUs16(V a, V b) { return _mm256_packus_epi16(a, b); }
    // Saturating add gives add mode's min(255, …) with no extra step; SubSat8 likewise gives
    // subtract's max(0, …).
    static V AddSat8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V SubSat8(V a, V b) { return _mm256_subs_epu8(a, b); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
};

}  // namespace

size_t BlendBytesAvx2(const uint8_t* background, const uint8_t* image, uint8_t* output,
                      size_t count, int32_t mode, unsigned opacity) {
    return blend_kernels::Blend<Avx2Ops>(background, image, output, count, mode, opacity);
}

#else

// Off x86 this reports 0 bytes done, so BlendBytes leaves every byte to the plain loop.
size_t BlendBytesAvx2(const uint8_t*, const uint8_t*, uint8_t*, size_t, int32_t, unsigned) {
    return 0;
}

#endif
