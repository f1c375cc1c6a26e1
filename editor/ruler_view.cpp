/*
 * Draws the timeline ruler and turns mouse input on it into the owner's callbacks. It paints a
 * background, then m:ss time labels whose step adapts to the zoom, then bar numbers and beat ticks
 * from the tempo, then markers, the loop band and the playhead. Positions and pixels are converted
 * through the sequence's PositionOfPixel and PixelOfPosition, so the ruler follows its zoom and
 * scroll. Until `sequence` is set with a positive rate, only the background and baseline are
 * drawn. DrawBars and DrawMarks are called only from draw(), inside its clip and after the time
 * ticks, so they rely on a non-null sequence.
 */
#include "editor/ruler_view.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cmath>
#include <cstdio>

#include "editor/timeline_grid.h"
#include "player/sequence/sequence.h"

namespace {

// The least spacing in pixels between labelled time ticks, handed to RulerStep.
constexpr int kLabelPixels = 70;

}  // namespace

std::string FormatSeconds(double seconds, int decimals) {
    const bool negative = seconds < 0;
    // Decimals are clamped to 0..3. Rounding happens once, on the whole value counted in the last
    // decimal. For example, 59.996 s with two decimals becomes 6000 hundredths, so whole is 60 and
    // the text is "1:00.00" rather than a fraction that overflows.
    decimals = decimals < 0 ? 0 : decimals > 3 ? 3 : decimals;
    const double scale = std::pow(10.0, decimals);
    const long long units = std::llround(std::fabs(seconds) * scale);
    const long long whole = units / static_cast<long long>(scale);
    char text[96];
    if (decimals > 0) {
        // The sign is printed apart because the arithmetic works on the absolute value; %0*lld
        // pads the fraction to `decimals` digits, so 5 hundredths prints as "05".
        std::snprintf(text, sizeof text, "%s%lld:%02lld.%0*lld", negative ? "-" : "", whole / 60,
                      whole % 60, decimals, units % static_cast<long long>(scale));
    } else {
        std::snprintf(text, sizeof text, "%s%lld:%02lld", negative ? "-" : "", whole / 60,
                      whole % 60);
    }
    return text;
}

double RulerStep(double pixelsPerSecond, int minimumPixels) {
    static const double kSteps[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1,   2,    5,
                                    10,   15,   30,   60,  120, 300, 600, 1800, 3600};
    // Returns the smallest step whose spacing reaches minimumPixels. At 50 pixels per second and a
    // minimum of 70, 1 s gives 50 pixels and 2 s gives 100, so 2 is returned. When no table entry
    // is wide enough, 7200 is returned whatever its spacing.
    for (double step : kSteps)
        if (step * pixelsPerSecond >= minimumPixels) return step;
    return 7200;
}

RulerView::RulerView(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}

void RulerView::draw() {
    fl_push_clip(x(), y(), w(), h());
    fl_color(fl_rgb_color(230, 230, 222));
    fl_rectf(x(), y(), w(), h());
    if (onDrawBackground) onDrawBackground(x(), y(), w(), h());
    fl_color(FL_DARK3);
    fl_xyline(x(), y() + h() - 1, x() + w());
    if (sequence && sequence->rate > 0) {
        // Positions count rate * 1000 units per second, and zoom is units per pixel, floored at 1
        // so that a zero zoom cannot divide. With rate 0.0625 and zoom 1 that is 62.5 pixels per
        // second.
        const double unitsPerSecond = sequence->rate * 1000.0;
        const double pixelsPerSecond = unitsPerSecond / std::max(sequence->zoom, 1);
        const double step = RulerStep(pixelsPerSecond, kLabelPixels);
        // Hundredths for steps under 0.1 s, tenths for steps under 1 s, whole seconds otherwise.
        const int decimals = step < 0.1 ? 2 : step < 1 ? 1 : 0;
        const double firstSecond = sequence->PositionOfPixel(0) / unitsPerSecond;
        const double lastSecond = sequence->PositionOfPixel(w()) / unitsPerSecond;
        // Minor ticks at a fifth of the step where they are far enough apart.
        const double minor = step / 5 * pixelsPerSecond >= 6 ? step / 5 : step;
        fl_font(FL_HELVETICA, 11);
        // Starts at the minor tick at or before the left edge and runs one tick past the right
        // edge, so ticks cut by either edge are still drawn.
        for (double s = std::floor(firstSecond / minor) * minor; s <= lastSecond + minor;
             s += minor) {
            const int px = x() + sequence->PixelOfPosition(
                                     static_cast<int32_t>(std::lround(s * unitsPerSecond)));
            // A tick is labelled when it lies on a whole multiple of the step; the tolerance
            // absorbs the error that repeated addition of `minor` builds up in s.
            const bool labelled = std::fabs(s / step - std::round(s / step)) < 1e-6;
            fl_color(FL_DARK3);
            fl_yxline(px, y() + h() - (labelled ? 10 : 5), y() + h() - 1);
            if (labelled) {
                fl_color(FL_BLACK);
                fl_draw(FormatSeconds(s, decimals).c_str(), px + 3, y() + 12);
            }
        }
        // Bars, markers and the playhead come after the time ticks, so they are drawn over them.
        DrawBars();
        DrawMarks();
        const int head = x() + sequence->PixelOfPosition(playhead);
        fl_color(fl_rgb_color(0, 90, 255));
        fl_polygon(head - 6, y() + h() - 12, head + 6, y() + h() - 12, head, y() + h() - 1);
        fl_yxline(head, y(), y() + h());
    }
    fl_pop_clip();
}

// Bar numbers in the lower half, a tick on every beat where they are apart.
void RulerView::DrawBars() {
    const TimelineGrid bars(sequence->tempo, sequence->rate, GridDivision::Bar);
    const TimelineGrid beats(sequence->tempo, sequence->rate, GridDivision::Beat);
    if (!bars.Active()) return;
    const double zoom = std::max(sequence->zoom, 1);
    const double barPixels = bars.StepUnits() / zoom;
    // `every` doubles until every-th bar is at least 34 pixels from the next. With bars 10 pixels
    // apart it goes 1, 2, 4, giving 40 pixels, so bars 1, 5, 9 and so on are labelled; it stops at
    // 2^40.
    const double beatPixels = beats.StepUnits() / zoom;
    // Every n-th bar labelled, n a power of two.
    int64_t every = 1;
    while (barPixels * every < 34 && every < (int64_t{1} << 40)) every *= 2;
    // Ticks never start before position 0.
    const int32_t first = std::max(0, sequence->PositionOfPixel(0));
    const int32_t last = sequence->PositionOfPixel(w());
    fl_font(FL_HELVETICA, 10);
    // Beat ticks are drawn when beats are at least 6 pixels apart; otherwise only bar ticks are
    // drawn.
    const TimelineGrid& ticks = beatPixels >= 6 ? beats : bars;
    int32_t p = ticks.Previous(first + 1);
    // The loop is bounded twice: by the 8192 guard, and by the break when Next does not move
    // forward.
    for (int guard = 0; p <= last && guard < 8192; ++guard) {
        int64_t bar = 0;
        int32_t beat = 0;
        const int px = x() + sequence->PixelOfPosition(p);
        // Positions BarAndBeat does not accept get no tick. A bar start needs beat 1 and a
        // position on the bar grid. It gets the taller, darker tick, and a number when (bar - 1)
        // is a multiple of `every`, so bar 1 is always among those labelled.
        if (bars.BarAndBeat(p, &bar, &beat)) {
            const bool barStart = beat == 1 && bars.OnGrid(p);
            fl_color(barStart ? fl_rgb_color(120, 60, 0) : fl_rgb_color(170, 130, 90));
            fl_yxline(px, y() + h() - (barStart ? 8 : 3), y() + h() - 1);
            if (barStart && (bar - 1) % every == 0)
                fl_draw(std::to_string(bar).c_str(), px + 2, y() + h() - 3);
        }
        const int32_t next = ticks.Next(p);
        if (next <= p) break;
        p = next;
    }
}

// The markers as flags with their names, the loop as a band.
void RulerView::DrawMarks() {
    // The loop is a 3-pixel band along the top edge, at least 2 pixels wide so that a very short
    // loop still shows.
    if (loopEnd > loopStart) {
        const int left = x() + sequence->PixelOfPosition(loopStart);
        const int right = x() + sequence->PixelOfPosition(loopEnd);
        fl_color(fl_rgb_color(255, 140, 0));
        fl_rectf(left, y(), std::max(right - left, 2), 3);
    }
    fl_font(FL_HELVETICA, 10);
    // The range reaches 100 pixels left of the view, so a marker just off the left edge still
    // draws its name, which runs rightward into view.
    const int32_t first = sequence->PositionOfPixel(-100);
    const int32_t last = sequence->PositionOfPixel(w());
    for (const SequenceMarker& m : sequence->markers) {
        if (m.position < first || m.position > last) continue;
        const int px = x() + sequence->PixelOfPosition(m.position);
        fl_color(fl_rgb_color(0, 140, 60));
        fl_polygon(px, y() + 3, px + 7, y() + 7, px, y() + 11);
        fl_yxline(px, y() + 3, y() + h() - 1);
        fl_draw(m.name.c_str(), px + 9, y() + 11);
    }
}

// Press, drag and release each report the pointer's position in the sequence, with `released` true
// only on release. These events are accepted even when there is no sequence or callback. The wheel
// is declined when onWheel is unset, and reports the pointer's x relative to the ruler's left
// edge. Enter and leave are accepted, as FLTK asks of a widget that tracks the pointer.
int RulerView::handle(int event) {
    switch (event) {
        case FL_PUSH:
        case FL_DRAG:
        case FL_RELEASE:
            if (sequence && onScrub)
                onScrub(sequence->PositionOfPixel(Fl::event_x() - x()), event == FL_RELEASE);
            return 1;
        case FL_MOUSEWHEEL:
            if (!onWheel) return 0;
            onWheel(Fl::event_dx(), Fl::event_dy(), Fl::event_x() - x());
            return 1;
        case FL_ENTER:
        case FL_LEAVE:
            return 1;
        default:
            return Fl_Widget::handle(event);
    }
}
