// Sprites: up to sixteen pictures drawn as textured quadrilaterals that move
// along keyframed paths over a background.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/surface/dc.h"
#include "plugins/common/handle_table.h"
#include "plugins/common/plugin_frame.h"
#include "sprite_path.h"
#include "sprites_settings.h"

const PluginDescription kPluginDescription = {
    "Sprites",
    "Default",
    PLUGIN_KIND_EFFECT,
    sizeof(SpritesSettings),
    kSpriteCount,
    0,
    "Sprites! (What else?)",
    "Sprites - Candlewheel 1999",
    0,
    0,
};

DEFINE_PLUGIN_ICON(0xC06030);

namespace {

// A crossing of an edge with a row: x, u, v in 16.16 fixed point.
struct EdgeEntry {
    // Edge fills these from whole pixel or texel values times 65536 plus a whole step per row, so
    // x >> 16 gives the pixel column and u >> 16, v >> 16 the texel.
    int64_t x, u, v;
    // Set to 1 when a row's first crossing is stored, and back to 0 when its partner arrives and
    // the span is drawn, so a closed outline leaves every entry empty again.
    int64_t full;  // 0: empty
};

// x and y are output pixels from ToOutput; u and v are whole texel coordinates (0 to width - 1 and
// 0 to height - 1 in Render), scaled to 16.16 only inside Edge.
struct Point {
    int64_t x, y, u, v;
};

// Scanline fill: each edge writes one crossing per output row it covers into the table, and the
// second crossing of a row is paired with the stored one to draw a span. Crossings pair in the
// order the edges arrive, not by x.
class Rasterizer {
public:
    // table must hold height entries, all empty. Init allocates it zero-filled, and Render checks
    // its size before building a Rasterizer.
    Rasterizer(uint32_t* output, int64_t width, int64_t height, EdgeEntry* table)
        : output_(output), width_(width), height_(height), table_(table) {}

    // Fills the quadrilateral with the texture (width x height pixels),
    // leaving pixels equal to transparent out.
    void Quad(const Point (&corner)[4], const uint32_t* texture, uint32_t transparent) {
        texture_ = texture;
        transparent_ = transparent;
        // The edges run 0-1, 1-2, 2-3, 3-0 and close the outline. Each row between the lowest and
        // highest corner is therefore crossed an even number of times, and the table ends empty.
        for (int e = 0; e < 4; ++e) Edge(corner[e], corner[(e + 1) % 4]);
    }

private:
    // Rows run from top.y up to but not including bottom.y, so a corner shared by two edges counts
    // for only one of them. Example: top (0, 0) and bottom (10, 4) give dx = 10 * 65536 / 4 =
    // 163840, 2.5 pixels per row, over rows 0 to 3.
    void Edge(const Point& a, const Point& b) {
        // A horizontal edge crosses no row, and dy would be zero below.
        if (a.y == b.y) return;
        const Point& top = a.y < b.y ? a : b;
        const Point& bottom = a.y < b.y ? b : a;
        const int64_t dy = bottom.y - top.y;
        const int64_t dx = (bottom.x - top.x) * 65536 / dy;
        const int64_t du = (bottom.u - top.u) * 65536 / dy;
        const int64_t dv = (bottom.v - top.v) * 65536 / dy;
        // Rows outside the output are stepped over.
        const int64_t first = std::max<int64_t>(top.y, 0);
        const int64_t last = std::min<int64_t>(bottom.y, height_);
        for (int64_t row = first; row < last; ++row) {
            const int64_t k = row - top.y;
            const EdgeEntry crossing{top.x * 65536 + k * dx, top.u * 65536 + k * du,
                                     top.v * 65536 + k * dv, 1};
            EdgeEntry& entry = table_[row];
            // This is the row's first crossing, so it is kept until its partner arrives.
            if (!entry.full) {
                entry = crossing;
            } else {
                Span(row, entry, crossing);
                entry.full = 0;
            }
        }
    }

    // Draws columns xl up to but not including xr, stepping u and v per column. Example: u from 0
    // to 639 * 65536 over 320 columns gives du = 130867, about two texels per column.
    void Span(int64_t row, const EdgeEntry& a, const EdgeEntry& b) {
        const EdgeEntry& left = a.x <= b.x ? a : b;
        const EdgeEntry& right = a.x <= b.x ? b : a;
        const int64_t xl = left.x >> 16;
        const int64_t xr = right.x >> 16;
        // At zero width there is nothing to draw, and the divisions below need xr - xl to be
        // non-zero.
        if (xr == xl) return;
        const int64_t du = (right.u - left.u) / (xr - xl);
        const int64_t dv = (right.v - left.v) / (xr - xl);
        const int64_t from = std::max<int64_t>(xl, 0);
        const int64_t to = std::min<int64_t>(xr, width_);
        // When the left end is clipped, u and v advance by the skipped columns so the texture
        // stays in place.
        int64_t u = left.u + (from - xl) * du;
        int64_t v = left.v + (from - xl) * dv;
        uint32_t* out = output_ + row * width_;
        for (int64_t x = from; x < to; ++x, u += du, v += dv) {
            const int64_t tu = u >> 16, tv = v >> 16;
            // The texture is indexed as width_ x height_ pixels, the output's size. Texels outside
            // it are skipped and the output keeps its pixel.
            if (tu < 0 || tu >= width_ || tv < 0 || tv >= height_) continue;
            const uint32_t texel = texture_[tv * width_ + tu];
            // A texel that exactly matches the sprite's transparent value leaves the output pixel
            // as it was.
            if (texel != transparent_) out[x] = texel;
        }
    }

    uint32_t* output_;
    int64_t width_, height_;
    EdgeEntry* table_;
    const uint32_t* texture_ = nullptr;
    uint32_t transparent_ = 0;
};

// Releases every sprite's picture buffer and the edge table.
void FreeAll(SpritesSettings* s) {
    for (uint32_t& handle : s->spritePixels) ReleaseBuffer(s, handle);
    ReleaseBuffer(s, s->edgeTable);
}

// All zero: no file names, background 0 (the input), no keys and no handles.
void NewData(PluginSettings* settings) {
    std::memset(settings, 0, sizeof(SpritesSettings));
}

// Loads each named picture, scaled to the frame, into a frame-sized buffer, then reallocates the
// edge table for the frame's height. Render draws no sprite without both.
void Init(PluginSettings* settings, const RenderParams& params) {
    SpritesSettings* s = SettingsAs<SpritesSettings>(settings);
    const Frame frame = FrameOf(params);
    if (!frame) return;
    const int32_t width = frame.width, height = frame.height;
    const size_t pictureBytes = frame.Pixels() * sizeof(uint32_t);
    const LoadImageProc load = HostLoadImage();
    for (int i = 0; i < kSpriteCount; ++i) {
        // An empty name leaves the slot without a picture, so Render skips that sprite.
        if (s->spriteFile[i][0] == 0) continue;
        auto* pixels = static_cast<uint32_t*>(EnsureBuffer(s, &s->spritePixels[i], pictureBytes));
        if (!pixels || !load) continue;
        char file[PLUGIN_FILE_SLOT_SIZE];
        CopySlot(file, s->spriteFile[i]);
        load(pixels, width, height, file, LOAD_IMAGE_SCALE);
    }
    const size_t tableBytes = static_cast<size_t>(height) * sizeof(EdgeEntry);
    // The old table is released first so that a change of frame height gets a table of the new
    // size.
    ReleaseBuffer(s, s->edgeTable);
    s->edgeTable = AllocateBuffer(s, tableBytes);  // zero-filled: every entry empty
}

int32_t Render(PluginSettings* settings, const RenderParams& params) {
    SpritesSettings* s = SettingsAs<SpritesSettings>(settings);
    const Frame frame = FrameOf(params);
    auto* output = reinterpret_cast<uint32_t*>(params.outputPixels);
    const auto* input = reinterpret_cast<const uint32_t*>(params.inputPixels);
    if (!frame || !output) return 1;
    const int64_t width = frame.width, height = frame.height;
    const size_t n = frame.Pixels();

    const double position = static_cast<double>(params.time);
    const double length = static_cast<double>(params.duration);
    // t is a percentage of the duration, the same scale as the key times: time 250 of 1000 gives t
    // = 25.
    const float t = static_cast<float>(position * 100 / length);

    // Background 0 copies the input through BitBlt, 1 fills white and 2 fills black. Any other
    // value leaves the output as the host passed it.
    switch (s->background) {
        case 0:
            BitBlt(reinterpret_cast<Dc*>(params.outputDc), 0, 0, static_cast<int>(width),
                   static_cast<int>(height), reinterpret_cast<const Dc*>(params.inputDc), 0, 0);
            break;
        case 1:
            std::fill_n(output, n, 0xFFFFFFu);
            break;
        case 2:
            std::fill_n(output, n, 0u);
            break;
        default:
            break;
    }

    auto* table = BufferAs<EdgeEntry>(s, s->edgeTable);
    // Without a table of height entries, only the background is drawn.
    if (!table || BufferSize(s, s->edgeTable) < static_cast<size_t>(height) * sizeof(EdgeEntry))
        return 1;
    Rasterizer rasterizer(output, width, height, table);
    // With origin 160 and scale width / 160, stage x from 160 to 320 spans the output width, and y
    // from 120 to 240 spans its height. Example: at 640 x 480 this is 4 pixels per unit, so the
    // keyless rectangle's left edge of 180 lands at (180 - 160) * 4 = 80 and its top of 135 at 60.
    const float xs = static_cast<float>(width) / 160;
    const float ys = static_cast<float>(height) / 120;
    for (int i = 0; i < kSpriteCount; ++i) {
        const auto* picture = BufferAs<const uint32_t>(s, s->spritePixels[i]);
        // A sprite needs a full-frame picture even when useInput makes the input its texture.
        if (!picture || BufferSize(s, s->spritePixels[i]) < n * sizeof(uint32_t)) continue;
        const uint32_t* texture = s->useInput[i] ? input : picture;
        if (!texture) continue;
        float sx[4], sy[4];
        sprite_path::StageCorners(*s, i, t, sx, sy);
        // The texture corners follow the key corner order: top-left, top-right, bottom-right,
        // bottom-left.
        const int64_t u[4] = {0, width - 1, width - 1, 0};
        const int64_t v[4] = {0, 0, height - 1, height - 1};
        Point corner[4];
        for (int c = 0; c < 4; ++c)
            corner[c] = {sprite_path::ToOutput(sx[c], 160, xs),
                         sprite_path::ToOutput(sy[c], 120, ys), u[c], v[c]};
        // Sprites are drawn in index order, so a higher index covers a lower one.
        rasterizer.Quad(corner, texture, s->transparent[i]);
    }
    return 1;
}

void Done(PluginSettings* settings) {
    FreeAll(SettingsAs<SpritesSettings>(settings));
}

}  // namespace

const PluginCode kPluginCode = {NewData, Init, Render, Done};
