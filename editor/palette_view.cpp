/*
 * Draws the manager's plug-ins as rows of fixed height, each with its icon, name and category, and
 * handles clicks on them. A press chooses the row under the pointer, or lets the choice go when
 * that row is already chosen, and reports the result through onChoose. The chosen row is drawn in
 * the selection colour.
 */
#include "editor/palette_view.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstring>
#include <string>
#include <vector>

#include "player/plugin_host/plugin_manager.h"

PaletteView::PaletteView(int x, int y, int w, int h, TPluginManager* manager)
    : Fl_Widget(x, y, w, h), manager_(manager) {}

void PaletteView::Choose(int index) {
    // With no manager, or no plug-in at index, nothing is chosen.
    chosen_ = manager_ && manager_->At(index) ? index : -1;
    redraw();
}

void PaletteView::draw() {
    fl_push_clip(x(), y(), w(), h());
    fl_color(FL_WHITE);
    fl_rectf(x(), y(), w(), h());
    const int count = manager_ ? manager_->count : 0;
    std::vector<uchar> rgb(PLUGIN_ICON_SIZE * PLUGIN_ICON_SIZE * 3);
    for (int i = 0; i < count; ++i) {
        const TPlugin* plugin = manager_->At(i);
        const int top = y() + i * kRowHeight;
        const bool chosen = i == chosen_;
        fl_color(chosen ? FL_SELECTION_COLOR : (i % 2 ? fl_rgb_color(244, 244, 248) : FL_WHITE));
        fl_rectf(x(), top, w(), kRowHeight);
        // Each icon pixel holds red, green and blue in its low three bytes; the casts keep one
        // byte each, in the order fl_draw_image expects.
        for (int p = 0; p < PLUGIN_ICON_SIZE * PLUGIN_ICON_SIZE; ++p) {
            rgb[3 * p] = static_cast<uchar>(plugin->iconBitmap[p] >> 16);
            rgb[3 * p + 1] = static_cast<uchar>(plugin->iconBitmap[p] >> 8);
            rgb[3 * p + 2] = static_cast<uchar>(plugin->iconBitmap[p]);
        }
        fl_draw_image(rgb.data(), x() + 4, top + 4, PLUGIN_ICON_SIZE, PLUGIN_ICON_SIZE, 3);
        // strnlen keeps the read inside the field when it is full with no terminating null.
        const std::string name(plugin->info.name,
                               strnlen(plugin->info.name, sizeof plugin->info.name));
        const std::string category(plugin->info.category,
                                   strnlen(plugin->info.category, sizeof plugin->info.category));
        fl_color(chosen ? FL_WHITE : FL_BLACK);
        fl_font(FL_HELVETICA_BOLD, 13);
        fl_draw(name.c_str(), x() + 44, top + 17);
        fl_color(chosen ? FL_WHITE : FL_DARK3);
        fl_font(FL_HELVETICA, 11);
        fl_draw((category + (plugin->IsFader() ? " - fader" : " - effect")).c_str(), x() + 44,
                top + 33);
    }
    if (count == 0) {
        fl_color(FL_DARK3);
        fl_font(FL_HELVETICA, 12);
        fl_draw("No plug-ins were found.", x() + 8, y() + 20);
    }
    fl_pop_clip();
}

int PaletteView::handle(int event) {
    switch (event) {
        case FL_PUSH: {
            // The row comes from the pointer: 95 pixels below the top is row 2 with 40-pixel rows.
            const int row = (Fl::event_y() - y()) / kRowHeight;
            // A press below the last row is taken but changes nothing.
            if (!manager_ || row < 0 || row >= manager_->count) return 1;
            Choose(row == chosen_ ? -1 : row);
            if (onChoose) onChoose(chosen_);
            return 1;
        }
        // Taken, so that the press's drag and release go no further.
        case FL_RELEASE:
        case FL_DRAG:
            return 1;
        default:
            return Fl_Widget::handle(event);
    }
}
