// The timeline controls as records, for tests: a box that keeps its children
// and the scrolls it was asked for, paint boxes that keep their handlers, a
// canvas that writes every drawing call as a line of text, and a form that
// keeps the pop-ups it opened.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/timeline_visuals.h"

class RecordingTimelineBox;

// "pen RRGGBB", "brush RRGGBB", "rect L T R B", "line X0 Y0 X1 Y1",
// "icon X Y WxH".
class RecordingCanvas : public TimelineCanvas {
public:
    void SetPen(uint32_t colour) override;
    void SetBrush(uint32_t colour) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Line(int x0, int y0, int x1, int y1) override;
    void DrawIcon(int x, int y, const uint32_t* pixels, int width, int height) override;

    std::vector<std::string> calls;
};

class RecordingShape : public TimelineShape {
public:
    explicit RecordingShape(RecordingTimelineBox* box) : box_(box) {}
    ~RecordingShape() override;
    void SetBounds(int left, int top, int width, int height) override;
    int Left() const override { return left; }
    int Top() const override { return top; }
    int Width() const override { return width; }
    int Height() const override { return height; }

    void Detach() { box_ = nullptr; }

    int left = 0, top = 0, width = 0, height = 0;

private:
    RecordingTimelineBox* box_;
};

class RecordingPaintBox : public TimelinePaintBox {
public:
    RecordingPaintBox(RecordingTimelineBox* box, const TimelinePaintHandlers& given)
        : handlers(given), box_(box) {}
    ~RecordingPaintBox() override;
    void SetBounds(int left, int top, int width, int height) override;
    int Left() const override { return left; }
    int Top() const override { return top; }
    int Width() const override { return width; }
    int Height() const override { return height; }
    void SetCursor(TimelineCursor value) override { cursor = value; }
    TimelineCursor Cursor() const override { return cursor; }
    void SetHint(const std::string& text, bool shown) override;
    void Invalidate() override { ++invalidations; }
    // The box lies at screen position 1000, 500.
    void ClientToScreen(int* x, int* y) const override;

    // Runs the paint handler on a fresh canvas and returns its calls.
    std::vector<std::string> Paint();
    void Detach() { box_ = nullptr; }

    TimelinePaintHandlers handlers;
    int left = 0, top = 0, width = 0, height = 0;
    TimelineCursor cursor = TimelineCursor::Arrow;
    std::string hint;
    bool hintShown = false;
    int invalidations = 0;

private:
    RecordingTimelineBox* box_;
};

class RecordingTimelineBox : public TimelineBox {
public:
    ~RecordingTimelineBox() override;
    TimelineShape* CreateShape() override;
    TimelinePaintBox* CreatePaintBox(const TimelinePaintHandlers& handlers) override;
    void ScrollBy(int dx, int dy) override;

    void Forget(TimelineControl* control);

    std::vector<RecordingShape*> shapes;         // alive, in creation order
    std::vector<RecordingPaintBox*> paintBoxes;  // alive, in creation order
    std::vector<std::pair<int, int>> scrolls;    // every ScrollBy
};

class RecordingTimelineForm : public TimelineForm {
public:
    struct Popup {
        TimelinePaintBox* owner;
        int screenX, screenY;
    };
    void PopupMenu(TimelinePaintBox* owner, int screenX, int screenY) override {
        popups.push_back({owner, screenX, screenY});
    }
    std::vector<Popup> popups;
};
