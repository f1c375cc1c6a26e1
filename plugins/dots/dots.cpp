// Dots: a halftone screen. The brightness of every square cell picks a soft
// round dot; the dots are added onto a grey canvas, which is then coloured
// through a gradient between two colours.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dots_settings.h"
#include "plugins/common/handle_table.h"
#include "plugins/common/plugin_frame.h"
#include "plugins/dots/dots_kernel.h"

const PluginDescription kPluginDescription = {
    "Dots",
    "Filter",
    PLUGIN_KIND_EFFECT,
    sizeof(DotsSettings),
    0,
    0,
    "Dots Effect (terrible slow c code)",
    "Dots - Candlewheel 1999",
    0,
    0,
};

DEFINE_PLUGIN_ICON(0xC08030);

namespace {

// A stored cell size outside 1 to 32 would overrun the stamp slots or divide
// by zero; it is held to that range.
int64_t CellSize(const DotsSettings* s) {
    return std::clamp<int64_t>(s->cellSize, 1, kDotsMaxCellSize);
}

// A stamp's buffer begins with its side and its row stride.
constexpr size_t kStampHeader = 2 * sizeof(int32_t);

size_t SumsBytes(int64_t width, int64_t height, int64_t c) {
    return static_cast<size_t>((height / c + 1) * (width / c + 1)) * sizeof(int64_t);
}

size_t ColumnsBytes(int64_t width) {
    return static_cast<size_t>(width) * sizeof(uint32_t);
}

void MakePalette(DotsSettings* s) {
    s->palette = AllocateBuffer(s, 256 * sizeof(uint32_t));
    if (auto* palette = BufferAs<uint32_t>(s, s->palette))
        DotsPalette(static_cast<uint32_t>(s->lowColor), static_cast<uint32_t>(s->highColor),
                    palette);
}

// Stamp k: a disc for r = 0.4 k with a soft rim two pixels wide. The buffer
// holds the int32 side and the int32 row stride, then the coverage bytes,
// rows from the top, each row padded with zeros to the stride.
void MakeStamp(DotsSettings* s, int k) {
    const auto r = static_cast<float>(k * 0.4);
    const auto size = static_cast<int32_t>(r + 0.5);
    const int32_t stride = DotStampStride(size);
    const auto radius = static_cast<float>(r * 0.5 - 1.0);
    const double m = size * 0.5;
    const uint32_t handle =
        AllocateBuffer(s, kStampHeader + static_cast<size_t>(size) * static_cast<size_t>(stride));
    auto* bytes = BufferAs<uint8_t>(s, handle);
    if (!bytes) return;
    std::memcpy(bytes, &size, sizeof(size));
    std::memcpy(bytes + sizeof(size), &stride, sizeof(stride));
    uint8_t* coverage = bytes + kStampHeader;
    for (int j = 0; j < size; ++j) {
        for (int i = 0; i < size; ++i) {
            const double e = std::sqrt((i - m) * (i - m) + (j - m) * (j - m)) - radius;
            const auto whole = static_cast<int32_t>(e);
            int32_t value = 0;
            if (whole < 0) {
                value = 255;
            } else if (whole == 0) {
                const double rim = (static_cast<double>(static_cast<float>(e)) + 1.0) * 127.0;
                value = 255 - static_cast<int32_t>(rim);
            }
            coverage[j * stride + i] = static_cast<uint8_t>(value);
        }
    }
    s->stamps[k] = handle;
}

// The stamp of a handle; none (size 0) for a handle whose buffer is not a
// stamp of this run.
DotStamp StampOf(const DotsSettings* s, uint32_t handle) {
    const auto* bytes = BufferAs<const uint8_t>(s, handle);
    const size_t available = BufferSize(s, handle);
    DotStamp stamp;
    if (!bytes || available < kStampHeader) return {};
    std::memcpy(&stamp.size, bytes, sizeof(stamp.size));
    std::memcpy(&stamp.stride, bytes + sizeof(stamp.size), sizeof(stamp.stride));
    if (stamp.size <= 0 || stamp.stride != DotStampStride(stamp.size) ||
        kStampHeader + static_cast<size_t>(stamp.size) * static_cast<size_t>(stamp.stride) >
            available)
        return {};
    stamp.coverage = bytes + kStampHeader;
    return stamp;
}

void FreeAll(DotsSettings* s) {
    ReleaseBuffer(s, s->palette);
    ReleaseBuffer(s, s->cellSums);
    ReleaseBuffer(s, s->canvas);
    for (uint32_t& stamp : s->stamps) ReleaseBuffer(s, stamp);
}

void NewData(PluginSettings* settings) {
    DotsSettings* s = SettingsAs<DotsSettings>(settings);
    s->changed = 1;
    s->reserved = 1;
    s->lowColor = 0;
    s->highColor = 0xFFFFFF;
    s->cellSize = 10;
    s->bias = 0;
}

void Init(PluginSettings* settings, const RenderParams& params) {
    DotsSettings* s = SettingsAs<DotsSettings>(settings);
    FreeAll(s);
    const int64_t c = CellSize(s);
    MakePalette(s);
    if (const Frame frame = FrameOf(params)) {
        const int64_t width = frame.width, height = frame.height;
        s->canvas = AllocateBuffer(
            s, static_cast<size_t>((width + 2 * c) * (height + 2 * c)) + kDotsCanvasSlack);
        // The cell sums, then one sum per column of a cell row.
        s->cellSums = AllocateBuffer(s, SumsBytes(width, height, c) + ColumnsBytes(width));
    }
    for (int k = 0; k < 4 * c; ++k) MakeStamp(s, k);
}

int32_t Render(PluginSettings* settings, const RenderParams& params) {
    DotsSettings* s = SettingsAs<DotsSettings>(settings);
    const auto* input = reinterpret_cast<const uint32_t*>(params.inputPixels);
    auto* output = reinterpret_cast<uint32_t*>(params.outputPixels);
    const Frame frame = FrameOf(params);
    if (!input || !output || !frame) return 1;
    const int64_t width = frame.width, height = frame.height;

    const int64_t c = CellSize(s);
    const auto* palette = BufferAs<const uint32_t>(s, s->palette);
    auto* canvas = BufferAs<uint8_t>(s, s->canvas);
    auto* sums = BufferAs<uint8_t>(s, s->cellSums);
    const size_t sumsBytes = SumsBytes(width, height, c);
    // Without the buffers of an init for this surface there is nothing to draw
    // with; render still reports success.
    if (!palette || BufferSize(s, s->palette) < 256 * sizeof(uint32_t) || !canvas ||
        BufferSize(s, s->canvas) <
            static_cast<size_t>((width + 2 * c) * (height + 2 * c)) + kDotsCanvasSlack ||
        !sums || BufferSize(s, s->cellSums) < sumsBytes + ColumnsBytes(width))
        return 1;

    DotStamp stamps[kDotsStampSlots];
    const int64_t largest = std::min<int64_t>(4 * c, kDotsStampSlots) - 1;
    for (int64_t k = 0; k <= largest; ++k) stamps[k] = StampOf(s, s->stamps[k]);
    const DotsFrame dots{input,
                         output,
                         width,
                         height,
                         c,
                         s->bias,
                         largest,
                         static_cast<uint32_t>(s->lowColor),
                         static_cast<uint32_t>(s->highColor),
                         palette,
                         reinterpret_cast<int64_t*>(sums),
                         reinterpret_cast<uint32_t*>(sums + sumsBytes),
                         canvas,
                         stamps};
    Dots(dots);
    return 1;
}

void Done(PluginSettings* settings) {
    FreeAll(SettingsAs<DotsSettings>(settings));
}

}  // namespace

const PluginCode kPluginCode = {NewData, Init, Render, Done};
