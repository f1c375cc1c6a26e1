/*
 * Computes the outline filter over 32-bit pixels in three forms that give the same result. A plain
 * loop reads a difference table, while SSE2 and AVX2 loops take byte differences directly and
 * leave the remainder to a scalar tail. Each output pixel outside the last row gets, per colour
 * byte, its distance to the pixel below. Blue and red also add their distance from the pixel's own
 * green, saturating at 255, and the top byte keeps the output's value. Outlines picks the form by
 * the kernels' SIMD level.
 */
#include "plugins/outlines/outlines_kernel.h"

#include <algorithm>

#include "platform/cpu/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OUTLINES_SSE2 1
// AVX2 code is compiled through per-function target attributes and runs only when Outlines' switch
// picks it.
#define OUTLINES_AVX2 1
#elif defined(__wasm_simd128__) && defined(__SSE2__)
// WebAssembly with 128-bit SIMD: emscripten maps the SSE2 intrinsics.
#include <emmintrin.h>
#define OUTLINES_SSE2 1
#endif

namespace {

// Every written pixel reads the one a row below, so the last row is left as it was; fewer than two
// rows writes nothing.
size_t Written(size_t width, size_t height) {
    return height > 1 ? width * (height - 1) : 0;
}

// Output pixels from..n-1, the differences taken from the table.
void PlainFrom(const uint32_t* input, uint32_t* output, size_t width, size_t n, size_t from,
               const uint8_t* diff) {
    for (size_t k = from; k < n; ++k) {
        const uint32_t p = input[k];
        const uint32_t q = input[k + width];
        const uint32_t pb = p & 0xFF, pg = (p >> 8) & 0xFF, pr = (p >> 16) & 0xFF;
        const uint32_t qb = q & 0xFF, qg = (q >> 8) & 0xFF, qr = (q >> 16) & 0xFF;
        // For example, p = 0x00102030 over q = 0x00101030 gives blue |48-48| + |32-48| = 16, green
        // |16-32| = 16 and red 0 + |32-16| = 16, so 0x101010 with the output's top byte.
        const uint32_t blue = std::min<uint32_t>(255, diff[qb * 256 + pb] + diff[pg * 256 + pb]);
        const uint32_t green = diff[qg * 256 + pg];
        const uint32_t red = std::min<uint32_t>(255, diff[qr * 256 + pr] + diff[pg * 256 + pr]);
        output[k] = (output[k] & 0xFF000000u) | red << 16 | green << 8 | blue;
    }
}

// The vector forms' tail, without the table.
void DirectFrom(const uint32_t* input, uint32_t* output, size_t width, size_t n, size_t from) {
    // Same arithmetic as PlainFrom, without the table.
    auto d = [](uint32_t a, uint32_t b) { return a > b ? a - b : b - a; };
    for (size_t k = from; k < n; ++k) {
        const uint32_t p = input[k];
        const uint32_t q = input[k + width];
        const uint32_t pb = p & 0xFF, pg = (p >> 8) & 0xFF, pr = (p >> 16) & 0xFF;
        const uint32_t qb = q & 0xFF, qg = (q >> 8) & 0xFF, qr = (q >> 16) & 0xFF;
        const uint32_t blue = std::min<uint32_t>(255, d(qb, pb) + d(pg, pb));
        const uint32_t red = std::min<uint32_t>(255, d(qr, pr) + d(pg, pr));
        output[k] = (output[k] & 0xFF000000u) | red << 16 | d(qg, pg) << 8 | blue;
    }
}

}  // namespace

void OutlinesPlain(const uint32_t* input, uint32_t* output, size_t width, size_t height,
                   const uint8_t* diffTable) {
    PlainFrom(input, output, width, Written(width, height), 0, diffTable);
}

#if OUTLINES_SSE2

// Per pixel: the byte-wise distance to the pixel below, plus (saturating) the
// distance of blue and red from the pixel's green, which is moved into the
// blue and red bytes; the fourth byte comes from the output.
void OutlinesSse2(const uint32_t* input, uint32_t* output, size_t width, size_t height) {
    const size_t n = Written(width, height);
    const __m128i greenByte = _mm_set1_epi32(0xFF);
    const __m128i blueRed = _mm_set1_epi32(0x00FF00FF);
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    auto distance = [](__m128i a, __m128i b) {
        // Unsigned saturating subtraction gives 0 one way round and the difference the other, so
        // OR-ing both gives the byte-wise absolute difference.
        return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
    };
    size_t k = 0;
    // Four pixels per step; k + 4 <= n keeps the loads from the row below inside the input, which
    // ends at n + width.
    for (; k + 4 <= n; k += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + k));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + k + width));
        auto* out = reinterpret_cast<__m128i*>(output + k);
        // Green is moved to byte 0 and copied to byte 2, under blue and red; the mask then keeps
        // only those two distances.
        const __m128i green = _mm_and_si128(_mm_srli_epi32(p, 8), greenByte);
        const __m128i across =
            _mm_and_si128(distance(p, _mm_or_si128(green, _mm_slli_epi32(green, 16))), blueRed);
        const __m128i sum = _mm_adds_epu8(distance(p, q), across);
        // The top byte is taken from the output as it was, as in the scalar loops.
        _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(sum, colour),
                                           _mm_andnot_si128(colour, _mm_loadu_si128(out))));
    }
    DirectFrom(input, output, width, n, k);
}

#if OUTLINES_AVX2

// The target attribute lets AVX2 instructions compile in this function alone.
__attribute__((target("avx2"))) inline __m256i Distance(__m256i a, __m256i b) {
    return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
}

__attribute__((target("avx2"))) void OutlinesAvx2(const uint32_t* input, uint32_t* output,
                                                  size_t width, size_t height) {
    const size_t n = Written(width, height);
    const __m256i greenByte = _mm256_set1_epi32(0xFF);
    const __m256i blueRed = _mm256_set1_epi32(0x00FF00FF);
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    size_t k = 0;
    // Eight pixels per step; the rest go to the scalar tail.
    for (; k + 8 <= n; k += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + k));
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + k + width));
        auto* out = reinterpret_cast<__m256i*>(output + k);
        const __m256i green = _mm256_and_si256(_mm256_srli_epi32(p, 8), greenByte);
        const __m256i across = _mm256_and_si256(
            Distance(p, _mm256_or_si256(green, _mm256_slli_epi32(green, 16))), blueRed);
        const __m256i sum = _mm256_adds_epu8(Distance(p, q), across);
        _mm256_storeu_si256(out,
                            _mm256_or_si256(_mm256_and_si256(sum, colour),
                                            _mm256_andnot_si256(colour, _mm256_loadu_si256(out))));
    }
    DirectFrom(input, output, width, n, k);
}

// Reads ProcessorSimd, not the KernelSimd that Outlines switches on.
bool OutlinesHasAvx2() {
    return ProcessorSimd() >= SimdLevel::Avx2;
}

#endif  // OUTLINES_AVX2

#else  // no vectors: the direct loop stands in

// Without vectors the table-free loop serves as the SSE2 form.
void OutlinesSse2(const uint32_t* input, uint32_t* output, size_t width, size_t height) {
    DirectFrom(input, output, width, Written(width, height), 0);
}

#endif

#if !OUTLINES_AVX2
// Without an AVX2 build, the AVX2 entry forwards to the SSE2 form.
void OutlinesAvx2(const uint32_t* input, uint32_t* output, size_t width, size_t height) {
    OutlinesSse2(input, output, width, height);
}
bool OutlinesHasAvx2() {
    return false;
}
#endif

void Outlines(const uint32_t* input, uint32_t* output, size_t width, size_t height,
              const uint8_t* diffTable) {
    // Only the plain form reads diffTable.
    switch (KernelSimd()) {
        case SimdLevel::Avx2:
            OutlinesAvx2(input, output, width, height);
            break;
        case SimdLevel::Sse2:
            OutlinesSse2(input, output, width, height);
            break;
        case SimdLevel::Plain:
            OutlinesPlain(input, output, width, height, diffTable);
            break;
    }
}
