
/*
 * Supplies BlendBytesSse2: the shared kernel from blend_kernels.h run with 128-bit SSE2
 * operations, 16 bytes a step. On targets with neither x86 nor WebAssembly SIMD it is a stub
 * reporting no bytes done.
 */
#include "blend.h"

// WebAssembly builds with -msse2 take this path too: emscripten maps these
// SSE2 intrinsics onto 128-bit WebAssembly SIMD.
#if defined(__x86_64__) || defined(__i386__) || (defined(__wasm_simd128__) && defined(__SSE2__))
#include <emmintrin.h>

#include "blend_kernels.h"

namespace {

// Ties the kernel's operations to SSE2 intrinsics. Shifts work on 16-bit lanes, and the saturating
// pack back to bytes turns the widened products into results.
struct Sse2Ops {
    using V = __m128i;
    static constexpr size_t kBytes = 16;
    static V Zero() { return _mm_setzero_si128(); }
    static V Set16(short v) { return _mm_set1_epi16(v); }
    static V Set8(char v) { return _mm_set1_epi8(v); }
    static V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Srl8(V a) { return _mm_srli_epi16(a, 8); }
    static V PackUs16(V a, V b) { return _mm_packus_epi16(a, b); }
    // Saturating byte add and subtract give add mode's min(255, …) and subtract mode's max(0, …)
    // directly.
    static V AddSat8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V SubSat8(V a, V b) { return _mm_subs_epu8(a, b); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
};

}  // namespace

size_t BlendBytesSse2(const uint8_t* background, const uint8_t* image, uint8_t* output,
                      size_t count, int32_t mode, unsigned opacity) {
    return blend_kernels::Blend<Sse2Ops>(background, image, output, count, mode, opacity);
}

#else

// Returning 0 hands all count bytes to BlendBytesPlain.
size_t BlendBytesSse2(const uint8_t*, const uint8_t*, uint8_t*, size_t, int32_t, unsigned) {
    return 0;
}

#endif
