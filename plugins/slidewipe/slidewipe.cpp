// Slidewipe: replaces source A by source B with a zoom, squeeze or push,
// drawn with block transfers on the host's device contexts.
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/surface/dc.h"
#include "plugins/common/plugin_frame.h"
#include "slidewipe_settings.h"

const PluginDescription kPluginDescription = {
    "Slidewipe", "Fader", PLUGIN_KIND_FADER, sizeof(SlideWipeSettings),
    0,           0,       "Slidewipe",       "Slidewipe fader - Candlewheel 1999",
    0,           1,
};

DEFINE_PLUGIN_ICON(0x40A060);

namespace {

// Truncates toward zero, saturating at the int range (NaN gives 0): positions
// far beyond the length give rectangles far off the surface, which clip away.
int Trunc(double v) {
    // Converting NaN or an out-of-range double to int is undefined, so these checks come before
    // the cast; 3.0e9, for example, yields INT_MAX.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// A destination rectangle: corner x and y, then width and height as the blits take them.
struct Rect {
    int x, y, w, h;
};

// Where A and B go in a squeeze (both stretched whole).
void SqueezeRects(int32_t direction, int W, int H, int wt, int ht, int wu, int hu, Rect& a,
                  Rect& b) {
    // Worked case, W = 640 and t = 0.25: wt = 160 and wu = 480, so from the right A is squeezed
    // into columns 0..479 and B into 480..639. The default case stretches both over the whole
    // surface, and since Render blits B second, B shows at once.
    switch (direction) {
        case kFromBottom:
            a = {0, 0, W, hu};
            b = {0, hu, W, ht};
            break;
        case kFromTop:
            a = {0, ht, W, hu};
            b = {0, 0, W, ht};
            break;
        case kFromRight:
            a = {0, 0, wu, H};
            b = {wu, 0, wt, H};
            break;
        case kFromLeft:
            a = {wt, 0, wu, H};
            b = {0, 0, wt, H};
            break;
        default:
            a = {0, 0, W, H};
            b = {0, 0, W, H};
            break;
    }
}

// A destination rectangle plus the source corner where the unscaled copy starts.
struct Part {
    Rect to;
    int fromX, fromY;
};

// Which parts of A and B a push copies unscaled.
void PushParts(int32_t direction, int W, int H, int wt, int ht, int wu, int hu, Part& a, Part& b) {
    // Same example from the right: A's columns 160..639 move to 0..479, and B's first 160 columns
    // land at 480, so A slides out as B pushes in.
    switch (direction) {
        case kFromBottom:
            a = {{0, 0, W, hu}, 0, ht};
            b = {{0, hu, W, ht}, 0, 0};
            break;
        case kFromTop:
            a = {{0, ht, W, hu}, 0, 0};
            b = {{0, 0, W, ht}, 0, hu};
            break;
        case kFromRight:
            a = {{0, 0, wu, H}, wt, 0};
            b = {{wu, 0, wt, H}, 0, 0};
            break;
        case kFromLeft:
            a = {{wt, 0, wu, H}, 0, 0};
            b = {{0, 0, wt, H}, wu, 0};
            break;
        default:
            a = {{0, 0, W, H}, 0, 0};
            b = {{0, 0, W, H}, 0, 0};
            break;
    }
}

void NewData(PluginSettings* settings) {
    SlideWipeSettings* s = SettingsAs<SlideWipeSettings>(settings);
    s->changed = 1;
    s->reserved = 1;
    s->mode = kSlideZoomIn;
    s->direction = kFromBottom;
}

// No run-time state.
void Init(PluginSettings*, const RenderParams&) {}
void Done(PluginSettings*) {}

int32_t Render(PluginSettings* settings, const RenderParams& params) {
    const SlideWipeSettings* s = SettingsAs<SlideWipeSettings>(settings);
    auto* out = reinterpret_cast<Dc*>(params.outputDc);
    const auto* a = reinterpret_cast<const Dc*>(params.sourceADc);
    const auto* b = reinterpret_cast<const Dc*>(params.sourceBDc);

    // A fader without length stays at its start.
    const double ratio = params.duration != 0 ? static_cast<double>(params.time) /
                                                    static_cast<double>(params.duration)
                                              : 0.0;
    // t and u are each rounded to float on their own, so wt + wu can fall one short of W: W = 3
    // and t = 0.5 give 1 + 1.
    const float t = static_cast<float>(ratio);
    const float u = static_cast<float>(1.0 - ratio);
    const Frame frame = FrameOf(params);
    // When the frame test fails nothing is drawn, and 1 is returned as on every other path.
    if (!frame) return 1;
    const int W = frame.width;
    const int H = frame.height;
    const int hw = W / 2;
    const int hh = H / 2;
    const int wt = Trunc(W * static_cast<double>(t));
    const int ht = Trunc(H * static_cast<double>(t));
    const int wu = Trunc(W * static_cast<double>(u));
    const int hu = Trunc(H * static_cast<double>(u));

    switch (s->mode) {
        case kSlideZoomIn:
            BitBlt(out, 0, 0, W, H, a, 0, 0);
            // B grows from the centre. With W = 640 and t = 0.25, its left edge is trunc(320 - 80)
            // = 240 and its width is 160. A is drawn first so that B covers it.
            StretchBlt(out, Trunc(hw - hw * static_cast<double>(t)),
                       Trunc(hh - hh * static_cast<double>(t)), wt, ht, b, 0, 0, W, H);
            break;
        case kSlideZoomOut:
            BitBlt(out, 0, 0, W, H, b, 0, 0);
            // Zoom out mirrors zoom in: A shrinks toward the centre over B, with u in place of t.
            StretchBlt(out, Trunc(hw - hw * static_cast<double>(u)),
                       Trunc(hh - hh * static_cast<double>(u)), wu, hu, a, 0, 0, W, H);
            break;
        case kSlideSqueeze: {
            Rect ra, rb;
            SqueezeRects(s->direction, W, H, wt, ht, wu, hu, ra, rb);
            // Both sources are stretched from their whole W x H. Where the rectangles overlap, the
            // blit order decides which one shows.
            StretchBlt(out, ra.x, ra.y, ra.w, ra.h, a, 0, 0, W, H);
            StretchBlt(out, rb.x, rb.y, rb.w, rb.h, b, 0, 0, W, H);
            break;
        }
        case kSlidePush: {
            Part pa, pb;
            PushParts(s->direction, W, H, wt, ht, wu, hu, pa, pb);
            BitBlt(out, pa.to.x, pa.to.y, pa.to.w, pa.to.h, a, pa.fromX, pa.fromY);
            BitBlt(out, pb.to.x, pb.to.y, pb.to.w, pb.to.h, b, pb.fromX, pb.fromY);
            break;
        }
        // An unknown mode leaves the output as it was.
        default:
            break;
    }
    return 1;
}

}  // namespace

// Init and Done are empty because Render works everything out from the settings and params of each
// call.
const PluginCode kPluginCode = {NewData, Init, Render, Done};
