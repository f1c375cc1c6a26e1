#include "plugins/dots/dots_kernel.h"

#include <algorithm>
#include <cstring>

#include "platform/cpu/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DOTS_SSE2 1
#define DOTS_AVX2 1
#elif defined(__wasm_simd128__) && defined(__SSE2__)
// WebAssembly with 128-bit SIMD: emscripten maps the SSE2 intrinsics.
#include <emmintrin.h>
#define DOTS_SSE2 1
#endif

namespace {

int64_t RowStride(const DotsFrame& f) {
    return f.width + 2 * f.cell;
}

int64_t CanvasRows(const DotsFrame& f) {
    return f.height + 2 * f.cell;
}

uint32_t ByteSum(uint32_t p) {
    return (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
}

void StartSums(const DotsFrame& f) {
    const int64_t c = f.cell;
    std::fill_n(f.sums, (f.width / c + 1) * (f.height / c + 1), f.bias * c * c);
}

// Adds the stamp centred on (centreX, centreY) (its top-left half its side,
// truncated, up and to the left), saturating, clipped to the canvas.
void AddStampPlain(const DotsFrame& f, const DotStamp& stamp, int64_t centreX, int64_t centreY) {
    const int64_t size = stamp.size, stride = RowStride(f), rows = CanvasRows(f);
    const int64_t left = centreX - size / 2, top = centreY - size / 2;
    const int64_t x0 = std::max<int64_t>(0, -left), x1 = std::min<int64_t>(size, stride - left);
    const int64_t y0 = std::max<int64_t>(0, -top), y1 = std::min<int64_t>(size, rows - top);
    for (int64_t j = y0; j < y1; ++j) {
        uint8_t* line = f.canvas + (top + j) * stride + left;
        const uint8_t* from = stamp.coverage + j * stamp.stride;
        for (int64_t i = x0; i < x1; ++i)
            line[i] = static_cast<uint8_t>(std::min(255, line[i] + from[i]));
    }
}

// Stamps of every cell (with one extra row and column of cells), after the
// cell sums; addStamp adds one stamp.
template <typename AddStamp>
void AddStamps(const DotsFrame& f, AddStamp addStamp) {
    const int64_t c = f.cell;
    const int64_t cellsX = f.width / c + 1, cellsY = f.height / c + 1;
    std::memset(f.canvas, 0, static_cast<size_t>(RowStride(f) * CanvasRows(f)));
    const int64_t divisor = 255 * c * c / (4 * c);
    // Even cells of a row first, then odd ones: neighbouring stamps overlap,
    // and the additions saturate in any order to the same bytes.
    for (int64_t j = 0; j < cellsY; ++j) {
        for (int64_t first : {0, 1}) {
            for (int64_t i = first; i < cellsX; i += 2) {
                const int64_t s =
                    std::clamp<int64_t>(f.sums[j * cellsX + i] / divisor, 0, f.largest);
                if (f.stamps[s].size > 0) addStamp(f.stamps[s], c + i * c, c + j * c);
            }
        }
    }
}

// The output through the palette, from the canvas at (cell / 2, cell / 2) on.
void ColourPlain(const DotsFrame& f) {
    const int64_t shift = f.cell / 2, stride = RowStride(f);
    for (int64_t y = 0; y < f.height; ++y) {
        const uint8_t* line = f.canvas + (y + shift) * stride + shift;
        uint32_t* out = f.output + y * f.width;
        for (int64_t x = 0; x < f.width; ++x) out[x] = f.palette[line[x]];
    }
}

int64_t FloorDiv255(int64_t v) {
    int64_t q = v / 255;
    if (v % 255 != 0 && v < 0) --q;
    return q;
}

uint32_t GradientChannel(int64_t a, int64_t b, int64_t i) {
    const int64_t d = b - a;
    int64_t v = a + FloorDiv255(d * i);
    if (d > 0 && i > 0 && (d * i) % 255 == 0) --v;
    return static_cast<uint32_t>(v);
}

}  // namespace

void DotsPalette(uint32_t low, uint32_t high, uint32_t* palette) {
    for (int64_t i = 0; i < 256; ++i) {
        uint32_t entry = 0;
        for (int shift = 0; shift < 24; shift += 8)
            entry |= GradientChannel((low >> shift) & 0xFF, (high >> shift) & 0xFF, i) << shift;
        palette[i] = entry;
    }
}

void DotsPlain(const DotsFrame& f) {
    const int64_t c = f.cell, cellsX = f.width / c + 1;
    StartSums(f);
    for (int64_t y = 0; y < f.height; ++y) {
        int64_t* row = f.sums + (y / c) * cellsX;
        const uint32_t* line = f.input + y * f.width;
        for (int64_t x = 0; x < f.width; ++x) row[x / c] += ByteSum(line[x]);
    }
    AddStamps(f,
              [&](const DotStamp& stamp, int64_t x, int64_t y) { AddStampPlain(f, stamp, x, y); });
    ColourPlain(f);
}

#if DOTS_SSE2

namespace {

// The column sums of cell row j from column x on, then the cells' sums from
// the columns.
void FinishCellRow(const DotsFrame& f, int64_t j, int64_t x) {
    const int64_t c = f.cell, y0 = j * c, y1 = std::min(f.height, y0 + c);
    for (; x < f.width; ++x) {
        uint32_t sum = 0;
        for (int64_t y = y0; y < y1; ++y) sum += ByteSum(f.input[y * f.width + x]);
        f.columns[x] = sum;
    }
    int64_t* row = f.sums + j * (f.width / c + 1);
    for (int64_t i = 0; i * c < f.width; ++i) {
        const int64_t end = std::min(f.width, (i + 1) * c);
        int64_t sum = 0;
        for (int64_t k = i * c; k < end; ++k) sum += f.columns[k];
        row[i] += sum;
    }
}

// Cell sums through column sums: each run of four columns sums its pixels'
// colour bytes down the rows of a cell row, then the columns of a cell add up.
void CellSumsSse2(const DotsFrame& f) {
    const int64_t c = f.cell;
    StartSums(f);
    const __m128i blueRed = _mm_set1_epi32(0x00FF00FF);
    const __m128i green = _mm_set1_epi32(0xFF);
    const __m128i ones = _mm_set1_epi16(1);
    for (int64_t j = 0; j * c < f.height; ++j) {
        const int64_t y0 = j * c, y1 = std::min(f.height, y0 + c);
        // Blue and red are the two 16-bit halves of each word, summed by madd.
        auto bytes = [&](__m128i p) {
            return _mm_add_epi32(_mm_madd_epi16(_mm_and_si128(p, blueRed), ones),
                                 _mm_and_si128(_mm_srli_epi32(p, 8), green));
        };
        int64_t x = 0;
        for (; x + 8 <= f.width; x += 8) {
            __m128i left = _mm_setzero_si128(), right = _mm_setzero_si128();
            const uint32_t* column = f.input + y0 * f.width + x;
            for (int64_t y = y0; y < y1; ++y, column += f.width) {
                const auto* p = reinterpret_cast<const __m128i*>(column);
                left = _mm_add_epi32(left, bytes(_mm_loadu_si128(p)));
                right = _mm_add_epi32(right, bytes(_mm_loadu_si128(p + 1)));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(f.columns + x), left);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(f.columns + x + 4), right);
        }
        FinishCellRow(f, j, x);
    }
}

// A stamp wholly inside the canvas row is added 16 bytes at a time: the zero
// bytes past its size add nothing, and the canvas's slack holds the last row.
void AddStampSse2(const DotsFrame& f, const DotStamp& stamp, int64_t centreX, int64_t centreY) {
    const int64_t size = stamp.size, stride = RowStride(f);
    const int64_t left = centreX - size / 2, top = centreY - size / 2;
    if (left < 0 || left + size > stride || top < 0 || top + size > CanvasRows(f)) {
        AddStampPlain(f, stamp, centreX, centreY);
        return;
    }
    // Locals, so that the byte stores cannot be taken to change them.
    uint8_t* line = f.canvas + top * stride + left;
    const uint8_t* from = stamp.coverage;
    const int64_t width = stamp.stride;
    auto add16 = [](uint8_t* to, const uint8_t* add) {
        auto* target = reinterpret_cast<__m128i*>(to);
        _mm_storeu_si128(target,
                         _mm_adds_epu8(_mm_loadu_si128(target),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(add))));
    };
    if (width == 16) {
        for (int64_t j = 0; j < size; ++j, line += stride, from += 16) add16(line, from);
        return;
    }
    for (int64_t j = 0; j < size; ++j, line += stride, from += width)
        for (int64_t i = 0; i < width; i += 16) add16(line + i, from + i);
}

// A palette channel from 16-bit canvas bytes i, without the table: with d =
// high - low, a + floor(d i / 255) less one where d > 0 and 255 divides d i
// is a + (|d| i x 257 >> 16) for d >= 0, and a - ((|d| i + 255) x 257 >> 16)
// for d < 0 (every product stays within 16 bits; checked for every a, d, i).
struct ChannelSse2 {
    ChannelSse2(uint32_t low, uint32_t high, int shift) {
        const int a = static_cast<int>((low >> shift) & 0xFF);
        const int d = static_cast<int>((high >> shift) & 0xFF) - a;
        // a - q is (a + 1) + (q xor -1).
        base = _mm_set1_epi16(static_cast<int16_t>(d < 0 ? a + 1 : a));
        step = _mm_set1_epi16(static_cast<int16_t>(d < 0 ? -d : d));
        offset = _mm_set1_epi16(d < 0 ? 255 : 0);
        negate = _mm_set1_epi16(d < 0 ? -1 : 0);
    }
    __m128i operator()(__m128i i) const {
        const __m128i q =
            _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(i, step), offset), _mm_set1_epi16(257));
        return _mm_add_epi16(base, _mm_xor_si128(q, negate));
    }
    __m128i base, step, offset, negate;
};

// Sixteen canvas bytes a step, coloured by arithmetic.
void ColourSse2(const DotsFrame& f) {
    const int64_t shift = f.cell / 2, stride = RowStride(f);
    const ChannelSse2 blue(f.low, f.high, 0), green(f.low, f.high, 8), red(f.low, f.high, 16);
    const __m128i zero = _mm_setzero_si128();
    for (int64_t y = 0; y < f.height; ++y) {
        const uint8_t* line = f.canvas + (y + shift) * stride + shift;
        uint32_t* out = f.output + y * f.width;
        int64_t x = 0;
        for (; x + 16 <= f.width; x += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
            for (int half = 0; half < 2; ++half) {
                const __m128i i =
                    half ? _mm_unpackhi_epi8(bytes, zero) : _mm_unpacklo_epi8(bytes, zero);
                const __m128i blueGreen = _mm_or_si128(blue(i), _mm_slli_epi16(green(i), 8));
                const __m128i r = red(i);
                auto* to = reinterpret_cast<__m128i*>(out + x + 8 * half);
                _mm_storeu_si128(to, _mm_unpacklo_epi16(blueGreen, r));
                _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(blueGreen, r));
            }
        }
        for (; x < f.width; ++x) out[x] = f.palette[line[x]];
    }
}

#if DOTS_AVX2

// The cell sums again, eight pixels a step.
__attribute__((target("avx2"))) void CellSumsAvx2(const DotsFrame& f) {
    const int64_t c = f.cell;
    StartSums(f);
    // Per pixel, maddubs makes blue + green and red (the fourth byte weighs 0)
    // as two 16-bit lanes; down at most 32 rows they stay below 16,320, and
    // madd adds the two lanes at the end.
    const __m256i weights = _mm256_set1_epi32(0x00010101);
    const __m256i ones = _mm256_set1_epi16(1);
    for (int64_t j = 0; j * c < f.height; ++j) {
        const int64_t y0 = j * c, y1 = std::min(f.height, y0 + c);
        int64_t x = 0;
        for (; x + 8 <= f.width; x += 8) {
            __m256i sum = _mm256_setzero_si256();
            const uint32_t* column = f.input + y0 * f.width + x;
            for (int64_t y = y0; y < y1; ++y, column += f.width) {
                const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column));
                sum = _mm256_add_epi16(sum, _mm256_maddubs_epi16(p, weights));
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(f.columns + x),
                                _mm256_madd_epi16(sum, ones));
        }
        FinishCellRow(f, j, x);
    }
}

// The channels and colouring again, sixteen pixels a step.
struct ChannelAvx2 {
    __attribute__((target("avx2"))) ChannelAvx2(uint32_t low, uint32_t high, int shift) {
        const int a = static_cast<int>((low >> shift) & 0xFF);
        const int d = static_cast<int>((high >> shift) & 0xFF) - a;
        base = _mm256_set1_epi16(static_cast<int16_t>(d < 0 ? a + 1 : a));
        step = _mm256_set1_epi16(static_cast<int16_t>(d < 0 ? -d : d));
        offset = _mm256_set1_epi16(d < 0 ? 255 : 0);
        negate = _mm256_set1_epi16(d < 0 ? -1 : 0);
    }
    __attribute__((target("avx2"))) __m256i operator()(__m256i i) const {
        const __m256i q = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(i, step), offset),
                                             _mm256_set1_epi16(257));
        return _mm256_add_epi16(base, _mm256_xor_si256(q, negate));
    }
    __m256i base, step, offset, negate;
};

__attribute__((target("avx2"))) void ColourAvx2(const DotsFrame& f) {
    const int64_t shift = f.cell / 2, stride = RowStride(f);
    const ChannelAvx2 blue(f.low, f.high, 0), green(f.low, f.high, 8), red(f.low, f.high, 16);
    for (int64_t y = 0; y < f.height; ++y) {
        const uint8_t* line = f.canvas + (y + shift) * stride + shift;
        uint32_t* out = f.output + y * f.width;
        int64_t x = 0;
        for (; x + 16 <= f.width; x += 16) {
            const __m256i i =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x)));
            const __m256i blueGreen = _mm256_or_si256(blue(i), _mm256_slli_epi16(green(i), 8));
            const __m256i r = red(i);
            // Unpacking works within 128-bit halves: pixels 0-3 and 8-11, 4-7 and 12-15.
            const __m256i low = _mm256_unpacklo_epi16(blueGreen, r);
            const __m256i high = _mm256_unpackhi_epi16(blueGreen, r);
            auto* to = reinterpret_cast<__m256i*>(out + x);
            _mm256_storeu_si256(to, _mm256_permute2x128_si256(low, high, 0x20));
            _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(low, high, 0x31));
        }
        for (; x < f.width; ++x) out[x] = f.palette[line[x]];
    }
}

#endif  // DOTS_AVX2

}  // namespace

#if DOTS_AVX2
void DotsAvx2(const DotsFrame& f) {
    CellSumsAvx2(f);
    AddStamps(f,
              [&](const DotStamp& stamp, int64_t x, int64_t y) { AddStampSse2(f, stamp, x, y); });
    ColourAvx2(f);
}

bool DotsHasAvx2() {
    return ProcessorSimd() >= SimdLevel::Avx2;
}
#endif

void DotsSse2(const DotsFrame& f) {
    CellSumsSse2(f);
    AddStamps(f,
              [&](const DotStamp& stamp, int64_t x, int64_t y) { AddStampSse2(f, stamp, x, y); });
    ColourSse2(f);
}

#else  // no vectors: the plain loops stand in

void DotsSse2(const DotsFrame& f) {
    DotsPlain(f);
}

#endif

#if !DOTS_AVX2
void DotsAvx2(const DotsFrame& f) {
    DotsSse2(f);
}
bool DotsHasAvx2() {
    return false;
}
#endif

void Dots(const DotsFrame& f) {
    switch (KernelSimd()) {
        case SimdLevel::Avx2:
            DotsAvx2(f);
            break;
        case SimdLevel::Sse2:
            DotsSse2(f);
            break;
        case SimdLevel::Plain:
            DotsPlain(f);
            break;
    }
}
