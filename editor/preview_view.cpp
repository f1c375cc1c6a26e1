/*
 * Keeps a copy of the last frame's pixels and draws it centred on black. It scales the frame by
 * nearest pixel to the largest size of the frame's shape that fits the widget.
 */
#include "editor/preview_view.h"

#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>

#include "platform/surface/dc.h"

PreviewView::PreviewView(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}

// A missing frame, or one without pixels or size, empties the view so that only black is drawn.
// Otherwise width times height pixels are copied.
void PreviewView::Show(const Dc* frame) {
    if (!frame || !frame->pixels || frame->width <= 0 || frame->height <= 0) {
        pixels_.clear();
        width_ = height_ = 0;
    } else {
        width_ = frame->width;
        height_ = frame->height;
        pixels_.assign(frame->pixels, frame->pixels + static_cast<size_t>(width_) * height_);
    }
    redraw();
}

void PreviewView::draw() {
    fl_color(FL_BLACK);
    fl_rectf(x(), y(), w(), h());
    if (pixels_.empty()) return;
    // The largest size of the frame's shape that fits, nearest pixels.
    const int scaledW = std::min(w(), h() * width_ / height_);
    const int scaledH = scaledW * height_ / width_;
    if (scaledW <= 0 || scaledH <= 0) return;
    rgb_.resize(static_cast<size_t>(scaledW) * scaledH * 3);
    for (int row = 0; row < scaledH; ++row) {
        // Each output row and column maps back to a source row and column by integer division.
        const uint32_t* source =
            pixels_.data() + static_cast<size_t>(row * height_ / scaledH) * width_;
        unsigned char* out = rgb_.data() + static_cast<size_t>(row) * scaledW * 3;
        for (int col = 0; col < scaledW; ++col) {
            const uint32_t p = source[col * width_ / scaledW];
            // Splits 0x00RRGGBB into the three bytes fl_draw_image takes at depth 3.
            out[3 * col] = static_cast<unsigned char>(p >> 16);
            out[3 * col + 1] = static_cast<unsigned char>(p >> 8);
            out[3 * col + 2] = static_cast<unsigned char>(p);
        }
    }
    // The leftover space is split evenly on both sides.
    fl_draw_image(rgb_.data(), x() + (w() - scaledW) / 2, y() + (h() - scaledH) / 2, scaledW,
                  scaledH, 3);
}
