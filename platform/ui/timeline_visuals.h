// The controls a timeline editor attaches to a sequence: a scrolling box that
// owns separator lines and paint boxes, the canvas a paint box draws on, and
// the form whose pop-up menu the paint boxes open. The sequence model sees
// only these; a backend (FLTK, or a recording for tests) realises them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Mouse buttons as the handlers get them.
enum : int { kMouseLeft = 0, kMouseRight = 1, kMouseMiddle = 2 };

enum class TimelineCursor { Arrow, HorizontalResize };

// Colours are 0x00RRGGBB.
constexpr uint32_t TimelineRgb(uint32_t r, uint32_t g, uint32_t b) {
    return (r << 16) | (g << 8) | b;
}

// Effect boxes narrower than this are drawn this wide (and no wider than
// their neighbours let them be seen).
constexpr int kMinimumDrawnWidth = 4;

// Drawing in a control's own coordinates, clipped to the control.
class TimelineCanvas {
public:
    virtual ~TimelineCanvas() = default;
    virtual void SetPen(uint32_t colour) = 0;
    virtual void SetBrush(uint32_t colour) = 0;
    // Outlined with the pen and filled with the brush; right and bottom are
    // exclusive, and the corners may come in either order.
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    // A pen line from (x0, y0) up to, not including, (x1, y1).
    virtual void Line(int x0, int y0, int x1, int y1) = 0;
    // width x height pixels 0x00RRGGBB, rows from the top.
    virtual void DrawIcon(int x, int y, const uint32_t* pixels, int width, int height) = 0;
    // Text in the pen's colour with its baseline at y; canvases without text
    // leave it out.
    virtual void Text(int, int, const std::string&) {}
};

// A child of the box. Positions are in the box's client coordinates, which
// scrolling shifts.
class TimelineControl {
public:
    virtual ~TimelineControl() = default;
    virtual void SetBounds(int left, int top, int width, int height) = 0;
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

// A separator line: a black rectangle.
class TimelineShape : public TimelineControl {};

// The four handlers of a paint box; x and y are within the control (during a
// drag they may lie outside it).
struct TimelinePaintHandlers {
    std::function<void(TimelineCanvas& canvas)> paint;
    std::function<void(int x, int y)> mouseMove;
    std::function<void(int button, int x, int y)> mouseDown;
    std::function<void(int button, int x, int y)> mouseUp;
};

class TimelinePaintBox : public TimelineControl {
public:
    virtual void SetCursor(TimelineCursor cursor) = 0;
    virtual TimelineCursor Cursor() const = 0;
    virtual void SetHint(const std::string& hint, bool shown) = 0;
    // Paints again soon.
    virtual void Invalidate() = 0;
    // A point of the control in screen coordinates.
    virtual void ClientToScreen(int* x, int* y) const = 0;
};

class TimelineBox {
public:
    virtual ~TimelineBox() = default;
    // New children, shown in the box at 0, 0 with no size; the caller deletes
    // them, which takes them out of the box.
    virtual TimelineShape* CreateShape() = 0;
    virtual TimelinePaintBox* CreatePaintBox(const TimelinePaintHandlers& handlers) = 0;
    // Moves every child by dx, dy pixels.
    virtual void ScrollBy(int dx, int dy) = 0;
};

class TimelineForm {
public:
    virtual ~TimelineForm() = default;
    // Opens the form's pop-up menu for owner at a screen position.
    virtual void PopupMenu(TimelinePaintBox* owner, int screenX, int screenY) = 0;
};
