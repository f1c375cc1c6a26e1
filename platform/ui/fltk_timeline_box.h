// The timeline box and form over FLTK: one widget that holds the separator
// lines and effect boxes as light children, draws them clipped to itself,
// routes the mouse to the child under it (the child pressed keeps the mouse
// until it is released), and tells its owner what happened. Effect boxes are
// kept by row and left edge, so drawing and finding the one under the mouse
// cost what is in view, not how many there are; scrolling moves none of them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/timeline_visuals.h"

class Fl_Widget;
class TimelineBoxWidget;
class FltkTimelineControl;

enum class BoxMouse { Down, Move, Up };

class FltkTimelineBox : public TimelineBox {
public:
    // The widget goes into FLTK's current group at x, y (window coordinates).
    FltkTimelineBox(int x, int y, int w, int h);
    ~FltkTimelineBox() override;
    FltkTimelineBox(const FltkTimelineBox&) = delete;
    FltkTimelineBox& operator=(const FltkTimelineBox&) = delete;

    TimelineShape* CreateShape() override;
    TimelinePaintBox* CreatePaintBox(const TimelinePaintHandlers& handlers) override;
    void ScrollBy(int dx, int dy) override;

    Fl_Widget* Widget() const;
    // The topmost effect box at a point of the box, or null.
    TimelinePaintBox* PaintBoxAt(int x, int y) const;
    void Redraw();

    // After a paint box's own handler ran (button: kMouse*, -1 for a move).
    std::function<void(TimelinePaintBox* box, BoxMouse what, int button)> onPaintBoxMouse;
    // Mouse events on no child: x, y within the box; Fl::event_state() tells
    // the modifiers.
    std::function<void(BoxMouse what, int button, int x, int y)> onBackgroundMouse;
    // Wheel turns over the box (dy > 0 away from the user... as FLTK has it).
    std::function<void(int dx, int dy, int x, int y)> onWheel;
    // Drawn over the children, in box coordinates offset by originX, originY.
    std::function<void(int originX, int originY, int width, int height)> onDrawOverlay;
    // Drawn under the children.
    std::function<void(int originX, int originY, int width, int height)> onDrawBackground;

    // Used by the children and the widget.
    void Forget(FltkTimelineControl* control);
    void Moved(FltkTimelineControl* control, int left, int top, int width, int height);
    int OffsetX() const { return offsetX_; }
    int OffsetY() const { return offsetY_; }
    void Draw();
    int Handle(int event);
    // Effect boxes drawn by the last Draw (what drawing cost).
    int64_t LastDrawnBoxes() const { return lastDrawn_; }

private:
    // An effect box's place in its row: left edge (unscrolled), then age.
    using RowKey = std::tuple<int, uint64_t, FltkTimelineControl*>;
    using Row = std::set<RowKey>;
    FltkTimelineControl* ControlAt(int x, int y) const;
    void Hover(FltkTimelineControl* control);
    // The effect boxes of a row that reach into [left, right) (unscrolled),
    // from left to right.
    void InView(const Row& row, int left, int right, std::vector<FltkTimelineControl*>* out) const;
    void Unindex(FltkTimelineControl* control);
    void Index(FltkTimelineControl* control);

    TimelineBoxWidget* widget_;
    std::vector<FltkTimelineControl*> shapes_;
    std::map<int, Row> rows_;  // by top (unscrolled)
    uint64_t nextSerial_ = 0;
    int offsetX_ = 0, offsetY_ = 0;  // what scrolling has moved the children by
    int64_t lastDrawn_ = 0;
    FltkTimelineControl* captured_ = nullptr;
    int capturedButton_ = 0;
    FltkTimelineControl* hovered_ = nullptr;
    std::string hint_;
};

// The form's pop-up menu: its entries are asked for each time it opens; the
// chosen entry runs once the mouse event that opened it is over.
class FltkTimelineForm : public TimelineForm {
public:
    struct Entry {
        std::string label;
        std::function<void()> action;
        bool enabled = true;
    };
    explicit FltkTimelineForm(FltkTimelineBox* box) : box_(box) {}
    ~FltkTimelineForm() override;
    void PopupMenu(TimelinePaintBox* owner, int screenX, int screenY) override;

    std::function<std::vector<Entry>(TimelinePaintBox* owner)> entries;

private:
    static void RunChosen(void* self);
    FltkTimelineBox* box_;
    std::function<void()> chosen_;
};
