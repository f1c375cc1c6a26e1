/*
 * Records a timeline for tests instead of drawing it. The canvas turns each drawing call into a
 * text line. The box lists the shapes and paint boxes it creates, moves their bounds when it
 * scrolls, and drops them from its lists when a child's destructor calls Forget. The box's
 * destructor detaches its children rather than deleting them, so the caller owns every child
 * returned.
 */
#include "platform/ui/recording_timeline.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Hex(uint32_t colour) {
    char text[8];
    // Only the low 24 bits are printed, as six upper-case hex digits. For example, 0x12ABCDEF
    // gives "ABCDEF", and six characters plus the terminator fit in the 8-byte buffer.
    std::snprintf(text, sizeof text, "%06X", colour & 0xFFFFFFu);
    return text;
}

template <typename T>
void Erase(std::vector<T*>& list, const TimelineControl* control) {
    // Removes every occurrence of the pointer. A control that isn't in this list leaves the list
    // unchanged.
    list.erase(std::remove(list.begin(), list.end(), control), list.end());
}

}  // namespace

void RecordingCanvas::SetPen(uint32_t colour) {
    calls.push_back("pen " + Hex(colour));
}

void RecordingCanvas::SetBrush(uint32_t colour) {
    calls.push_back("brush " + Hex(colour));
}

void RecordingCanvas::Rectangle(int left, int top, int right, int bottom) {
    calls.push_back("rect " + std::to_string(left) + " " + std::to_string(top) + " " +
                    std::to_string(right) + " " + std::to_string(bottom));
}

void RecordingCanvas::Line(int x0, int y0, int x1, int y1) {
    calls.push_back("line " + std::to_string(x0) + " " + std::to_string(y0) + " " +
                    std::to_string(x1) + " " + std::to_string(y1));
}

void RecordingCanvas::DrawIcon(int x, int y, const uint32_t*, int width, int height) {
    calls.push_back("icon " + std::to_string(x) + " " + std::to_string(y) + " " +
                    std::to_string(width) + "x" + std::to_string(height));
}

RecordingShape::~RecordingShape() {
    // box_ is null once the box has detached this child, so a child that outlives its box doesn't
    // call back into it.
    if (box_) box_->Forget(this);
}

void RecordingShape::SetBounds(int l, int t, int w, int h) {
    left = l;
    top = t;
    width = w;
    height = h;
}

RecordingPaintBox::~RecordingPaintBox() {
    if (box_) box_->Forget(this);
}

void RecordingPaintBox::SetBounds(int l, int t, int w, int h) {
    left = l;
    top = t;
    width = w;
    height = h;
}

void RecordingPaintBox::SetHint(const std::string& text, bool shown) {
    hint = text;
    hintShown = shown;
}

void RecordingPaintBox::ClientToScreen(int* x, int* y) const {
    *x += 1000 + left;
    *y += 500 + top;
}

// Each call paints on a fresh canvas. Without a paint handler the result is empty.
std::vector<std::string> RecordingPaintBox::Paint() {
    RecordingCanvas canvas;
    if (handlers.paint) handlers.paint(canvas);
    return canvas.calls;
}

RecordingTimelineBox::~RecordingTimelineBox() {
    // Children outliving the box no longer report to it.
    for (RecordingShape* shape : shapes) shape->Detach();
    for (RecordingPaintBox* paintBox : paintBoxes) paintBox->Detach();
}

TimelineShape* RecordingTimelineBox::CreateShape() {
    auto* shape = new RecordingShape(this);
    shapes.push_back(shape);
    return shape;
}

TimelinePaintBox* RecordingTimelineBox::CreatePaintBox(const TimelinePaintHandlers& handlers) {
    auto* paintBox = new RecordingPaintBox(this, handlers);
    paintBoxes.push_back(paintBox);
    return paintBox;
}

// Every listed child's stored position shifts by the scroll, and the scroll itself is logged in
// order.
void RecordingTimelineBox::ScrollBy(int dx, int dy) {
    scrolls.emplace_back(dx, dy);
    for (RecordingShape* shape : shapes) {
        shape->left += dx;
        shape->top += dy;
    }
    for (RecordingPaintBox* paintBox : paintBoxes) {
        paintBox->left += dx;
        paintBox->top += dy;
    }
}

// The control is removed from both lists, since only one of them will hold it.
void RecordingTimelineBox::Forget(TimelineControl* control) {
    Erase(shapes, control);
    Erase(paintBoxes, control);
}
