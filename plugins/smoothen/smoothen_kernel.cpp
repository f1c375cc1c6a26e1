/*
 * Averages every pixel's 2 x 2 block byte by byte, in a plain loop and in SSE2 and AVX2 loops that
 * take 4 or 8 pixels per step. Written fixes the number of output pixels at width x (height - 1).
 * PlainFrom computes them from any start index, so each vector form hands its remaining pixels,
 * the last one always among them, to the plain loop. Which vector forms are compiled depends on
 * the target, and a missing one falls back to the next simpler form under the same name. Smoothen
 * picks a form by KernelSimd().
 */
#include "plugins/smoothen/smoothen_kernel.h"

#include "platform/cpu/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SMOOTHEN_SSE2 1
#define SMOOTHEN_AVX2 1
#elif defined(__wasm_simd128__) && defined(__SSE2__)
// WebAssembly with 128-bit SIMD: emscripten maps the SSE2 intrinsics.
#include <emmintrin.h>
#define SMOOTHEN_SSE2 1
#endif

namespace {

// Sums each of the four bytes, the top one included, and keeps floor(sum / 4). A sum is at most
// 1020, so no byte spills into the next; bytes 1, 2, 3 and 3 give 9 >> 2 = 2.
uint32_t Average(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) +
                             ((d >> shift) & 0xFF);
        out |= (sum >> 2) << shift;
    }
    return out;
}

// Output pixels from..n-1, where n = width x (height - 1).
void PlainFrom(const uint32_t* in, uint32_t* out, size_t width, size_t n, size_t from) {
    // Keeps n - 1 below from wrapping when there is no row to write.
    if (n == 0) return;
    for (size_t k = from; k + 1 < n; ++k)
        out[k] = Average(in[k], in[k + 1], in[k + width], in[k + width + 1]);
    if (from < n) {
        const size_t k = n - 1;
        // The below-right pixel of index n - 1 would be input[width x height], one past the end,
        // so the pixel below is taken twice.
        out[k] = Average(in[k], in[k + 1], in[k + width], in[k + width]);
    }
}

// A single row or an empty image gives 0, and every form then writes nothing.
size_t Written(size_t width, size_t height) {
    return height > 1 ? width * (height - 1) : 0;
}

}  // namespace

void SmoothenPlain(const uint32_t* input, uint32_t* output, size_t width, size_t height) {
    PlainFrom(input, output, width, Written(width, height), 0);
}

#if SMOOTHEN_SSE2

// Every vector step reads pixels k .. k + width + 4 of the input, so the loops
// stop before the last output pixel and leave it to the plain tail.
void SmoothenSse2(const uint32_t* input, uint32_t* output, size_t width, size_t height) {
    const size_t n = Written(width, height);
    const __m128i zero = _mm_setzero_si128();
    size_t k = 0;
    // k + 4 < n keeps the highest read, input[k + width + 4], at or below width x height - 1, the
    // last input pixel. With width 4 and height 2, n is 4 and all four pixels fall to the plain
    // tail.
    for (; n > 0 && k + 4 < n; k += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + k + 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + k + width));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + k + width + 1));
        // Widening each byte to 16 bits leaves room for the sum of four bytes.
        __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        lo = _mm_add_epi16(lo,
                           _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)));
        hi = _mm_add_epi16(hi,
                           _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero)));
        // After the shift every lane is at most 255, so the saturating pack changes nothing and
        // puts lo and hi back in byte order.
        const __m128i result = _mm_packus_epi16(_mm_srli_epi16(lo, 2), _mm_srli_epi16(hi, 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output + k), result);
    }
    PlainFrom(input, output, width, n, k);
}

#if SMOOTHEN_AVX2

__attribute__((target("avx2"))) void SmoothenAvx2(const uint32_t* input, uint32_t* output,
                                                  size_t width, size_t height) {
    const size_t n = Written(width, height);
    const __m256i zero = _mm256_setzero_si256();
    size_t k = 0;
    // The same bound as the SSE2 loop with eight pixels: the highest read is input[k + width + 8].
    for (; n > 0 && k + 8 < n; k += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + k));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + k + 1));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + k + width));
        const __m256i d =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + k + width + 1));
        // Unpacking works within 128-bit halves; packing undoes it in the same order.
        __m256i lo = _mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero));
        __m256i hi = _mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero));
        lo = _mm256_add_epi16(
            lo, _mm256_add_epi16(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(d, zero)));
        hi = _mm256_add_epi16(
            hi, _mm256_add_epi16(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(d, zero)));
        const __m256i result =
            _mm256_packus_epi16(_mm256_srli_epi16(lo, 2), _mm256_srli_epi16(hi, 2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(output + k), result);
    }
    PlainFrom(input, output, width, n, k);
}

bool SmoothenHasAvx2() {
    return ProcessorSimd() >= SimdLevel::Avx2;
}

#endif  // SMOOTHEN_AVX2

#else  // no vectors: the plain loop stands in

// Without vectors the SSE2 name runs the plain loop, so callers link either way.
void SmoothenSse2(const uint32_t* input, uint32_t* output, size_t width, size_t height) {
    SmoothenPlain(input, output, width, height);
}

#endif

#if !SMOOTHEN_AVX2
// Without an AVX2 build this name falls back to the SSE2 form, and SmoothenHasAvx2 reports false.
void SmoothenAvx2(const uint32_t* input, uint32_t* output, size_t width, size_t height) {
    SmoothenSse2(input, output, width, height);
}
bool SmoothenHasAvx2() {
    return false;
}
#endif

void Smoothen(const uint32_t* input, uint32_t* output, size_t width, size_t height) {
    // A KernelSimd() value outside these three cases writes nothing.
    switch (KernelSimd()) {
        case SimdLevel::Avx2:
            SmoothenAvx2(input, output, width, height);
            break;
        case SimdLevel::Sse2:
            SmoothenSse2(input, output, width, height);
            break;
        case SimdLevel::Plain:
            SmoothenPlain(input, output, width, height);
            break;
    }
}
