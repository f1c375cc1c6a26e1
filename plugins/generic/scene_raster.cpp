/*
 * Draws convex polygons by scanline into a 32-bit pixel buffer with a reciprocal-depth test, and
 * adds light glows. BeginFrame readies the RasterContext, the caller fills its face list and
 * SortFaces orders it. A short-lived Rasteriser per polygon then walks each edge into the
 * context's edge table, and the second edge to reach a row fills the span between the two. Depth
 * values are stored multiplied by the context's sign, which flips each frame so the buffer need
 * not be cleared. Texel addresses and the glow's byte-wise adds each have an SSE2 form and a plain
 * form, chosen by the kernels' SIMD level.
 */
#include "plugins/generic/scene_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/cpu/cpu_features.h"
#include "scene_view.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
// Elsewhere SCENE_X86 stays undefined, so the #if blocks below evaluate to 0 and only the plain
// paths remain.
#define SCENE_X86 1
#endif

namespace scene {
namespace {

// Below this size a float rounds to an int32 directly; from it on a float is
// a whole number.
constexpr float kWhole = 8388608.0f;

// A texel coordinate: rounded to the nearest whole number (ties to even),
// reduced to its low 8 bits (0 for what is not a number).
uint32_t TexelCoordinate(float v) {
    // lrint rounds by the current mode, which is to nearest with ties to even by default. For
    // example 2.5 gives 2; 300.4 gives 300, which becomes 44 after the mask; and -1 gives
    // 0xFFFFFFFF, which becomes 255.
    if (std::fabs(v) < kWhole) return static_cast<uint32_t>(std::lrint(v)) & 0xFF;
    if (!std::isfinite(v)) return 0;
    // From 2^23 on the value is already whole. fmod by 65536 keeps its remainder modulo 256, since
    // 256 divides 65536, and brings it into int32 range so the cast is defined.
    return static_cast<uint32_t>(static_cast<int32_t>(std::fmod(v, 65536.0f))) & 0xFF;
}

}  // namespace

// Takes fmod first, then rounds to nearest even. Shifting by 65536 is an even shift, so it keeps
// both the low 8 bits and the way a half rounds. For example 70000.5 becomes 4464.5, which rounds
// to 4464, and 4464 & 0xFF equals 70000 & 0xFF (112).
uint32_t TexelAddressPlain(float uz, float vz, float rz) {
    // A zero reciprocal depth gives texel 0 without dividing.
    if (rz == 0.0f) return 0;
    auto coordinate = [](float v) {
        if (!std::isfinite(v)) return 0u;
        const float r = std::nearbyint(std::fmod(v, 65536.0f));
        return static_cast<uint32_t>(static_cast<int32_t>(r)) & 0xFF;
    };
    // v goes in bits 8-15 and u in bits 0-7, so the address indexes a 256 x 256 texture row by
    // row.
    return coordinate(vz * 255.0f / rz) << 8 | coordinate(uz * 255.0f / rz);
}

uint32_t TexelAddress(float uz, float vz, float rz) {
    if (rz == 0.0f) return 0;
#if SCENE_X86
    // Both quotients in one division, rounded as lrint rounds.
    const __m128i q = _mm_castps_si128(
        _mm_div_ps(_mm_mul_ps(_mm_setr_ps(uz, vz, 0, 0), _mm_set1_ps(255.0f)), _mm_set1_ps(rz)));
    // Clearing each lane's sign bit gives the quotient's magnitude; lanes 2 and 3 hold 0/rz and
    // are ignored by the mask below.
    const __m128 size =
        _mm_and_ps(_mm_castsi128_ps(q), _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    // The vector rounding is used only when both the u and v lanes are below 2^23; NaN compares
    // false. Large or non-finite quotients fall through to the scalar TexelCoordinate.
    if ((_mm_movemask_ps(_mm_cmplt_ps(size, _mm_set1_ps(kWhole))) & 3) == 3) {
        // cvtps rounds by MXCSR, which is to nearest even by default, matching lrint. The v lane
        // is shifted down 4 bytes so it can be read.
        const __m128i whole = _mm_cvtps_epi32(_mm_castsi128_ps(q));
        return (static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(whole, 4))) & 0xFF) << 8 |
               (static_cast<uint32_t>(_mm_cvtsi128_si32(whole)) & 0xFF);
    }
#endif
    // The operations run in the same order as the vector path, (x * 255) / rz, so both paths get
    // the same quotient.
    return TexelCoordinate(vz * 255.0f / rz) << 8 | TexelCoordinate(uz * 255.0f / rz);
}

namespace {

// Lives for one polygon: it holds the frame's context, the target pixels and the face's colour or
// texture, and draws through the context's shared edge table.
class Rasteriser {
public:
    Rasteriser(RasterContext& context, uint32_t* pixels, uint32_t color, const uint32_t* texture)
        : ctx_(context),
          pixels_(pixels),
          color_(color),
          texture_(texture),
          vectors_(KernelSimd() >= SimdLevel::Sse2) {}

    // Each edge of the closed outline is walked in turn. In a convex polygon every row inside it
    // is crossed twice, and the second crossing draws that row's span.
    void Fill(const Vertex* const* corners, int count) {
        int firstRow = ctx_.height, lastRow = -1;
        for (int e = 0; e < count; ++e)
            Edge(*corners[e], *corners[(e + 1) % count], firstRow, lastRow);
        // A row crossed an odd number of times must not leak into the next face.
        for (int row = firstRow; row <= lastRow; ++row) ctx_.edges[row].used = 0;
    }

private:
    // Rows run half-open from the top vertex's row to the bottom's. A vertex where one edge ends
    // and the next begins is therefore counted once, and a horizontal edge adds nothing.
    void Edge(const Vertex& a, const Vertex& b, int& firstRow, int& lastRow) {
        const Vertex& top = a.sy <= b.sy ? a : b;
        const Vertex& bottom = a.sy <= b.sy ? b : a;
        const int64_t y0 = top.sy, y1 = bottom.sy;
        if (y0 == y1) return;
        // These are per-row gradients: x, u/d, v/d and 1/d all change linearly with screen y.
        const float dy = static_cast<float>(y1 - y0);
        const float dx = static_cast<float>(bottom.sx - top.sx) / dy;
        const float drz = (bottom.rz - top.rz) / dy;
        const float duz = (bottom.uz - top.uz) / dy;
        const float dvz = (bottom.vz - top.vz) / dy;
        // Rows are clipped to the frame, but t is still measured from the top vertex, so a clipped
        // edge resumes at the right values. For example, y0 = -10 starts at row 0 with t = 10.
        const int64_t from = std::max<int64_t>(y0, 0), to = std::min<int64_t>(y1, ctx_.height);
        for (int64_t row = from; row < to; ++row) {
            const float t = static_cast<float>(row - y0);
            EdgeEntry here{static_cast<float>(top.sx) + t * dx,
                           top.uz + t * duz,
                           top.vz + t * dvz,
                           top.rz + t * drz,
                           1,
                           {}};
            EdgeEntry& entry = ctx_.edges[row];
            firstRow = std::min(firstRow, static_cast<int>(row));
            lastRow = std::max(lastRow, static_cast<int>(row));
            // The row's first crossing is stored; the second pairs with it and frees the row for
            // the next face.
            if (!entry.used) {
                entry = here;
            } else {
                Span(static_cast<int>(row), entry, here);
                entry.used = 0;
            }
        }
    }

    void Span(int row, const EdgeEntry& a, const EdgeEntry& b) {
        const EdgeEntry& l = a.x <= b.x ? a : b;
        const EdgeEntry& r = a.x <= b.x ? b : a;
        // Pixel centres: x is rounded with floor(x + 0.5), and xe is excluded. For example, l.x =
        // 3.4 and r.x = 7.6 give xs = 3 and xe = 8, so pixels 3 to 7 are drawn.
        const int32_t xs = ToInt(std::floor(l.x + 0.5f)), xe = ToInt(std::floor(r.x + 0.5f));
        if (xe <= xs) return;
        const float width = r.x - l.x;
        // Gradients are per unit of true x width; a span of zero width keeps its left values
        // throughout.
        const float drz = width > 0 ? (r.rz - l.rz) / width : 0;
        const float duz = width > 0 ? (r.uz - l.uz) / width : 0;
        const float dvz = width > 0 ? (r.vz - l.vz) / width : 0;
        const int32_t from = std::max(xs, 0), to = std::min(xe, ctx_.width);
        // Pixels clipped off the left are skipped by advancing the start values by their count.
        const float skip = static_cast<float>(from - xs);
        float rz = l.rz + skip * drz, uz = l.uz + skip * duz, vz = l.vz + skip * dvz;
        float* depth = ctx_.depth.data() + static_cast<size_t>(row) * ctx_.width;
        uint32_t* out = pixels_ + static_cast<size_t>(row) * ctx_.width;
        const float sign = ctx_.sign;
        if (!texture_) {
            for (int32_t x = from; x < to; ++x, rz += drz) {
                const float value = sign * rz;
                // Stored depth is 1/d times the frame's sign: with +1 a larger value is nearer,
                // and with -1 a smaller one is. Values from the previous frame carry the opposite
                // sign and lose to any positive rz. For example, with sign -1 a stale 0.2 loses to
                // -0.05.
                if (sign > 0 ? value > depth[x] : value < depth[x]) {
                    depth[x] = value;
                    out[x] = color_;
                }
            }
            return;
        }
        // The choice is made once per span, so the per-pixel loop has no branch on the SIMD level.
        if (vectors_) {
            TexturedSpan<true>(from, to, rz, uz, vz, drz, duz, dvz, depth, out);
        } else {
            TexturedSpan<false>(from, to, rz, uz, vz, drz, duz, dvz, depth, out);
        }
    }

    template <bool kVectors>
    void TexturedSpan(int32_t from, int32_t to, float rz, float uz, float vz, float drz, float duz,
                      float dvz, float* depth, uint32_t* out) {
        const float sign = ctx_.sign;
        auto texel = [](float u, float v, float r) {
            return kVectors ? TexelAddress(u, v, r) : TexelAddressPlain(u, v, r);
        };
        // address holds the texel of the start values until a pixel is written. After each write
        // it is recomputed from the already advanced coordinates, and a pixel that fails the depth
        // test leaves it unchanged.
        uint32_t address = texel(uz, vz, rz);
        for (int32_t x = from; x < to; ++x, rz += drz, uz += duz, vz += dvz) {
            const float value = sign * rz;
            if (sign > 0 ? value >= depth[x] : value < depth[x]) {
                depth[x] = value;
                // Addresses reach 0xFFFF, so texture_ is indexed over 65536 texels.
                out[x] = texture_[address];
                address = texel(uz, vz, rz);
            }
        }
    }

    RasterContext& ctx_;
    uint32_t* pixels_;
    uint32_t color_;
    const uint32_t* texture_;
    bool vectors_;  // the kernels' level has SSE2
};

// Reads the float's bit pattern through memcpy, which keeps within the aliasing rules.
uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Byte-wise a + b, each byte saturating at 255.
uint32_t AddSaturated(uint32_t a, uint32_t b, bool vectors) {
#if SCENE_X86
    // _mm_adds_epu8 adds bytes with saturation. Only the low four bytes carry a and b, so the
    // result equals the loop below. For example, 0x00F01010 + 0x00201010 gives 0x00FF2020.
    if (vectors)
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_adds_epu8(
            _mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)))));
#else
    (void)vectors;
#endif
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = (a >> shift & 0xFF) + (b >> shift & 0xFF);
        out |= std::min<uint32_t>(sum, 255) << shift;
    }
    return out;
}

}  // namespace

size_t SceneFaceCount(const Scene& scene) {
    size_t count = 0;
    for (int m = 0; m < scene.meshCount; ++m) count += scene.meshes[m].faces.size();
    return count;
}

// The lists only grow, so a list fitted once serves every later frame of the same scene.
// sortScratch is kept as long as faces for SortFaces' alternating passes.
void FitContextToScene(RasterContext& context, const Scene& scene) {
    const size_t count = SceneFaceCount(scene);
    if (context.faces.size() < count) context.faces.resize(count);
    if (context.sortScratch.size() < count) context.sortScratch.resize(count);
}

void BeginFrame(RasterContext& ctx, int width, int height) {
    // A new size drops both buffers so that the code below reallocates them at that size.
    if (ctx.width != width || ctx.height != height) {
        ctx.depth.clear();
        ctx.depth.shrink_to_fit();
        ctx.edges.clear();
        ctx.edges.shrink_to_fit();
    }
    ctx.width = width;
    ctx.height = height;
    // Flipping the sign replaces clearing: the previous frame's values now carry the opposite sign
    // and lose every depth test.
    ctx.sign = -ctx.sign;
    // A freshly zeroed buffer starts at sign +1, overriding the flip.
    if (ctx.depth.empty()) {
        ctx.depth.assign(static_cast<size_t>(width) * height, 0.0f);
        ctx.sign = 1.0f;
    }
    if (ctx.edges.empty()) ctx.edges.resize(height);
    for (EdgeEntry& e : ctx.edges) e.used = 0;
    ctx.faceCount = 0;
}

// A stable radix sort on the keys' bits, arranged so that they order as the
// keys do: the list is in scene order, so equal keys keep it.
void SortFaces(RasterContext& ctx) {
    const size_t n = ctx.faceCount;
    SortedFace* from = ctx.faces.data();
    SortedFace* to = ctx.sortScratch.data();
    size_t counts[4][256] = {};
    for (size_t i = 0; i < n; ++i) {
        float key = from[i].key;
        // key != key holds only for NaN, which becomes +infinity so it sorts last.
        if (key != key) key = INFINITY;
        if (key == 0.0f) key = 0.0f;  // -0 orders as +0
        uint32_t bits;
        std::memcpy(&bits, &key, 4);
        // Negative floats have all their bits inverted, and the others get the sign bit set, so
        // unsigned order matches float order. For example, -1.0 (0xBF800000) becomes 0x407FFFFF
        // and 1.0 (0x3F800000) becomes 0xBF800000.
        from[i].bits = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
        // A single pass over the list counts all four bytes.
        for (int b = 0; b < 4; ++b) ++counts[b][(from[i].bits >> (8 * b)) & 0xFF];
    }
    for (int b = 0; b < 4; ++b) {
        const int shift = 8 * b;
        // A byte that every key shares orders nothing.
        if (n == 0 || counts[b][(from[0].bits >> shift) & 0xFF] == n) continue;
        size_t start[256];
        size_t total = 0;
        // Exclusive prefix sums give each byte value its first slot. Scattering in list order
        // keeps each pass stable, so passes from the least significant byte up give a full sort.
        for (int v = 0; v < 256; ++v) start[v] = total, total += counts[b][v];
        for (size_t i = 0; i < n; ++i) to[start[(from[i].bits >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    // After an odd number of passes the result sits in sortScratch and is copied back.
    if (from != ctx.faces.data()) std::copy(from, from + n, ctx.faces.data());
}

void FillPolygon(RasterContext& context, uint32_t* pixels, const Scene& scene, const Face& face,
                 const Vertex* const* corners, int count) {
    // A negative material index means a flat-coloured face.
    const uint32_t* texture =
        face.material >= 0 ? scene.materials[face.material].texture.get() : nullptr;
    Rasteriser(context, pixels, face.color, texture).Fill(corners, count);
}

void DrawGlow(const RasterContext& ctx, uint32_t* pixels, const Light& light) {
    // The sprite's side grows with frame area and with 1/depth. For example, 640 x 480 at rz 0.01
    // gives 1536 pixels.
    const float sizeValue =
        static_cast<float>(ctx.width) * static_cast<float>(ctx.height) * 0.5f * light.rz;
    const int64_t size = ToInt(sizeValue);
    if (size <= 0) return;
    const uint32_t* glow = GlowImage();
    // step is the sprite advance per frame pixel in 8.8 fixed point. For example, size 128 gives
    // step 511, and column 127 maps to (127 * 511) >> 8 = 253.
    const int64_t step = 65535 / size;
    const int64_t left = int64_t{light.sx} - size / 2, top = int64_t{light.sy} - size / 2;
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + size, ctx.width);
    const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + size, ctx.height);
    // Depths are compared as unsigned bit patterns. For two floats of the frame's sign, the larger
    // pattern is the nearer depth: the larger value for positives, the larger magnitude for
    // negatives. A pixel is skipped when something nearer than the light was drawn there.
    const uint32_t limit = FloatBits(ctx.sign * light.rz);
    const bool vectors = KernelSimd() >= SimdLevel::Sse2;
    for (int64_t y = y0; y < y1; ++y) {
        const int64_t gy = ((y - top) * step) >> 8;
        const uint32_t* glowRow = glow + std::min<int64_t>(gy, 255) * 256;
        const size_t rowStart = static_cast<size_t>(y) * ctx.width;
        for (int64_t x = x0; x < x1; ++x) {
            if (FloatBits(ctx.depth[rowStart + x]) > limit) continue;
            const int64_t gx = ((x - left) * step) >> 8;
            pixels[rowStart + x] =
                AddSaturated(pixels[rowStart + x], glowRow[std::min<int64_t>(gx, 255)], vectors);
        }
    }
}

const uint32_t* GlowImage() {
    // Built on the first call as a function-local static, which C++ initialises once and
    // thread-safely, and kept for the program's life.
    static const std::unique_ptr<uint32_t[]> image = [] {
        std::unique_ptr<uint32_t[]> p(new uint32_t[256 * 256]);
        for (int i = 0; i < 256; ++i) {
            for (int j = 0; j < 256; ++j) {
                const float r =
                    std::sqrt(static_cast<float>((j - 128) * (j - 128) + (i - 128) * (i - 128)));
                // The sprite is a white core fading to 0 at radius 20 plus a faint warm halo out
                // to radius 126. At radius 63 the halo alone gives red 12, green 11 and blue 0; at
                // the centre every channel saturates to 255.
                const float core = r <= 20 ? 255.0f * (1 - r / 20) : 0.0f;
                const float halo = r <= 126 ? 0.1f * (1 - r / 126) : 0.0f;
                const uint32_t red = std::min(255u, static_cast<uint32_t>(core + 255 * halo));
                const uint32_t green = std::min(255u, static_cast<uint32_t>(core + 239 * halo));
                const uint32_t blue = std::min(255u, static_cast<uint32_t>(core));
                p[i * 256 + j] = red << 16 | green << 8 | blue;
            }
        }
        return p;
    }();
    return image.get();
}

}  // namespace scene
