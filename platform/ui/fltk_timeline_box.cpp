/*
 * Implements a scrollable FLTK box holding timeline children. Shapes are drawn as black
 * rectangles; paint boxes are drawn by their own handlers through a clipping canvas and receive
 * the mouse. Each child keeps its unscrolled position in an FltkTimelineControl record. Paint
 * boxes are also indexed by row top and then by left edge, so drawing and hit-testing visit only
 * what is in view. Handle turns FLTK events into handler calls for the box under the pointer, with
 * capture from press to release, and keeps the tooltip and cursor in step. Children, the box and
 * its widget point at each other, and each destructor detaches the others through Forget or by
 * clearing pointers. FltkTimelineForm shows a context menu and runs the picked action later.
 */
#include "platform/ui/fltk_timeline_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Tooltip.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <utility>

namespace {

constexpr Fl_Color kBoxColour = 0xB4B4B400;  // behind the tracks

void SetColour(uint32_t rgb) {
    // Splits a 0x00RRGGBB value into the three bytes that fl_color takes.
    fl_color(static_cast<uchar>(rgb >> 16), static_cast<uchar>(rgb >> 8), static_cast<uchar>(rgb));
}

struct Rect {
    int x, y, w, h;
    bool Empty() const { return w <= 0 || h <= 0; }
    Rect Intersect(const Rect& o) const {
        const int x0 = std::max(x, o.x);
        const int y0 = std::max(y, o.y);
        const int x1 = std::min(x + w, o.x + o.w);
        const int y1 = std::min(y + h, o.y + o.h);
        // Disjoint rectangles give a negative width or height, which Empty reports: {0, 0, 10, 10}
        // with {20, 0, 5, 5} gives a width of -10.
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

void FillClipped(const Rect& r, const Rect& clip) {
    const Rect visible = r.Intersect(clip);
    if (!visible.Empty()) fl_rectf(visible.x, visible.y, visible.w, visible.h);
}

int ButtonOfEvent() {
    switch (Fl::event_button()) {
        case FL_RIGHT_MOUSE:
            return kMouseRight;
        case FL_MIDDLE_MOUSE:
            return kMouseMiddle;
        default:
            // Any button other than right or middle counts as left.
            return kMouseLeft;
    }
}

// Drawing at an origin in window coordinates; every primitive is cut to the
// visible part first (X coordinates are 16-bit, boxes may be far wider).
class FltkCanvas : public TimelineCanvas {
public:
    FltkCanvas(int originX, int originY, const Rect& clip)
        : ox_(originX), oy_(originY), clip_(clip) {}
    void SetPen(uint32_t colour) override { pen_ = colour; }
    void SetBrush(uint32_t colour) override { brush_ = colour; }
    void Rectangle(int left, int top, int right, int bottom) override {
        // Corners may come in any order, and right and bottom are exclusive. Example: (0, 0, 10,
        // 5) fills 10 x 5 with the brush, then paints pen strips along row 0, row 4, column 0 and
        // column 9.
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
        const Rect r{ox_ + left, oy_ + top, right - left, bottom - top};
        if (r.Empty()) return;
        SetColour(brush_);
        FillClipped(r, clip_);
        SetColour(pen_);
        FillClipped({r.x, r.y, r.w, 1}, clip_);
        FillClipped({r.x, r.y + r.h - 1, r.w, 1}, clip_);
        FillClipped({r.x, r.y, 1, r.h}, clip_);
        FillClipped({r.x + r.w - 1, r.y, 1, r.h}, clip_);
    }
    void Text(int x, int y, const std::string& text) override {
        SetColour(pen_);
        fl_font(FL_HELVETICA, 11);
        // Text is not cut by this class; it relies on the clip that Draw pushes around each box.
        fl_draw(text.c_str(), ox_ + x, oy_ + y);
    }
    void Line(int x0, int y0, int x1, int y1) override {
        SetColour(pen_);
        if (y0 == y1) {
            // Straight lines become clipped one-pixel strips that stop just before the end point.
            // Other lines go to fl_line and are cut only by the pushed clip.
            FillClipped({ox_ + std::min(x0, x1), oy_ + y0, std::abs(x1 - x0), 1}, clip_);
        } else if (x0 == x1) {
            FillClipped({ox_ + x0, oy_ + std::min(y0, y1), 1, std::abs(y1 - y0)}, clip_);
        } else {
            fl_line(ox_ + x0, oy_ + y0, ox_ + x1, oy_ + y1);
        }
    }
    void DrawIcon(int x, int y, const uint32_t* pixels, int width, int height) override {
        const Rect r{ox_ + x, oy_ + y, width, height};
        // An icon wholly outside the clip is skipped. Otherwise the whole icon is converted and
        // drawn, and the pushed clip trims it.
        if (r.Intersect(clip_).Empty()) return;
        rgb_.resize(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            rgb_[3 * i] = static_cast<uchar>(pixels[i] >> 16);
            rgb_[3 * i + 1] = static_cast<uchar>(pixels[i] >> 8);
            rgb_[3 * i + 2] = static_cast<uchar>(pixels[i]);
        }
        fl_draw_image(rgb_.data(), r.x, r.y, width, height, 3);
    }

private:
    int ox_, oy_;
    Rect clip_;
    uint32_t pen_ = 0;
    uint32_t brush_ = 0xFFFFFF;
    std::vector<uchar> rgb_;
};

}  // namespace

// What the box knows of a child. left and top are unscrolled: the box's
// offsets place them.
class FltkTimelineControl {
public:
    FltkTimelineBox* box = nullptr;
    TimelinePaintBox* paintBox = nullptr;  // null for a separator line
    // left and top are content coordinates: with an X offset of -100, SetBounds at left 50 stores
    // 150, and Left() adds the offset back.
    int left = 0, top = 0, width = 0, height = 0;
    // A tie-breaker in the row index, so paint boxes with the same left edge keep separate
    // entries; CreatePaintBox hands out rising values.
    uint64_t serial = 0;
    TimelinePaintHandlers handlers;
    // The cursor and hint are only stored here; Hover applies them when the pointer reaches the
    // control.
    TimelineCursor cursor = TimelineCursor::Arrow;
    std::string hint;
    bool hintShown = false;

    int Left() const { return left + (box ? box->OffsetX() : 0); }
    int Top() const { return top + (box ? box->OffsetY() : 0); }
    // x, y in the box's coordinates.
    bool Contains(int x, int y) const {
        const int l = Left(), t = Top();
        return x >= l && x < l + width && y >= t && y < t + height;
    }
    // Any change redraws the whole box.
    void Changed() {
        if (box) box->Redraw();
    }
};

class TimelineBoxWidget : public Fl_Widget {
public:
    TimelineBoxWidget(FltkTimelineBox* box, int x, int y, int w, int h)
        : Fl_Widget(x, y, w, h), owner(box) {}
    ~TimelineBoxWidget() override {
        // Reached when the widget is deleted with its window: Forget(nullptr) tells the box its
        // widget is gone. The box's own destructor clears owner first, so deleting from that side
        // makes no call back.
        if (owner) owner->Forget(nullptr);
    }
    void draw() override {
        if (owner) owner->Draw();
    }
    int handle(int event) override { return owner ? owner->Handle(event) : 0; }

    FltkTimelineBox* owner;
};

namespace {

// Bounds kept in the box's record of the child; Interface is the kind of
// child the model sees.
template <typename Interface>
class FltkControl : public Interface {
public:
    explicit FltkControl(FltkTimelineBox* box) { state.box = box; }
    ~FltkControl() override {
        if (state.box) state.box->Forget(&state);
    }
    void SetBounds(int left, int top, int width, int height) override {
        // Bounds are compared in box coordinates, so unchanged bounds cause no reindexing or
        // redraw.
        if (left == state.Left() && top == state.Top() && width == state.width &&
            height == state.height)
            return;
        if (state.box) {
            // The box rewrites the stored position and, for paint boxes, moves the index entry;
            // without a box, the bounds are stored as given.
            state.box->Moved(&state, left, top, width, height);
        } else {
            state.left = left;
            state.top = top;
            state.width = width;
            state.height = height;
        }
        state.Changed();
    }
    int Left() const override { return state.Left(); }
    int Top() const override { return state.Top(); }
    int Width() const override { return state.width; }
    int Height() const override { return state.height; }

    FltkTimelineControl state;
};

using FltkShape = FltkControl<TimelineShape>;

class FltkPaintBox : public FltkControl<TimelinePaintBox> {
public:
    FltkPaintBox(FltkTimelineBox* box, const TimelinePaintHandlers& handlers)
        : FltkControl<TimelinePaintBox>(box) {
        // A non-null paintBox marks the record as indexed in rows_ rather than listed in shapes_.
        state.paintBox = this;
        state.handlers = handlers;
    }
    void SetCursor(TimelineCursor cursor) override { state.cursor = cursor; }
    TimelineCursor Cursor() const override { return state.cursor; }
    void SetHint(const std::string& hint, bool shown) override {
        state.hint = hint;
        state.hintShown = shown;
    }
    void Invalidate() override { state.Changed(); }
    // Adds the control's place in the box, the widget's place in its window and the window's place
    // on the screen.
    void ClientToScreen(int* x, int* y) const override {
        Fl_Widget* widget = state.box ? state.box->Widget() : nullptr;
        Fl_Window* window = widget ? widget->window() : nullptr;
        *x += state.Left() + (widget ? widget->x() : 0) + (window ? window->x_root() : 0);
        *y += state.Top() + (widget ? widget->y() : 0) + (window ? window->y_root() : 0);
    }
};

}  // namespace

FltkTimelineBox::FltkTimelineBox(int x, int y, int w, int h)
    : widget_(new TimelineBoxWidget(this, x, y, w, h)) {}

FltkTimelineBox::~FltkTimelineBox() {
    // Children still alive keep their records but lose the box, so their destructors and SetBounds
    // no longer reach it.
    for (FltkTimelineControl* c : shapes_) c->box = nullptr;
    for (auto& [top, row] : rows_)
        for (const RowKey& key : row) std::get<2>(key)->box = nullptr;
    if (widget_) {
        // owner is cleared first so the widget's destructor does not call Forget on this box while
        // it is being destroyed.
        widget_->owner = nullptr;
        if (widget_->parent()) widget_->parent()->remove(widget_);
        delete widget_;
    }
}

Fl_Widget* FltkTimelineBox::Widget() const {
    return widget_;
}

TimelineShape* FltkTimelineBox::CreateShape() {
    auto* shape = new FltkShape(this);
    // The shape starts at the content position of the box's current visible origin.
    shape->state.left = -offsetX_;
    shape->state.top = -offsetY_;
    // Shapes are only listed, never indexed, so ControlAt never finds them and they get no mouse
    // events.
    shapes_.push_back(&shape->state);
    return shape;
}

TimelinePaintBox* FltkTimelineBox::CreatePaintBox(const TimelinePaintHandlers& handlers) {
    auto* paintBox = new FltkPaintBox(this, handlers);
    paintBox->state.left = -offsetX_;
    paintBox->state.top = -offsetY_;
    paintBox->state.serial = nextSerial_++;
    Index(&paintBox->state);
    return paintBox;
}

void FltkTimelineBox::Index(FltkTimelineControl* control) {
    // Entries are keyed by unscrolled position, so scrolling needs no reindexing.
    rows_[control->top].insert({control->left, control->serial, control});
}

void FltkTimelineBox::Unindex(FltkTimelineControl* control) {
    const auto row = rows_.find(control->top);
    if (row == rows_.end()) return;
    // The key must match the one Index used, which is why Moved unindexes before changing left or
    // top. Empty rows are dropped so the row loops never visit them.
    row->second.erase({control->left, control->serial, control});
    if (row->second.empty()) rows_.erase(row);
}

void FltkTimelineBox::Moved(FltkTimelineControl* control, int left, int top, int width,
                            int height) {
    const bool indexed = control->paintBox != nullptr;
    if (indexed) Unindex(control);
    control->left = left - offsetX_;
    control->top = top - offsetY_;
    control->width = width;
    control->height = height;
    if (indexed) Index(control);
}

void FltkTimelineBox::ScrollBy(int dx, int dy) {
    offsetX_ += dx;
    offsetY_ += dy;
    Redraw();
}

void FltkTimelineBox::Redraw() {
    if (widget_) widget_->redraw();
}

void FltkTimelineBox::Forget(FltkTimelineControl* control) {
    if (!control) {  // the widget went with its window
        widget_ = nullptr;
        return;
    }
    if (control->paintBox) {
        Unindex(control);
    } else {
        shapes_.erase(std::remove(shapes_.begin(), shapes_.end(), control), shapes_.end());
    }
    if (captured_ == control) captured_ = nullptr;
    // Clearing the hover takes down any tooltip for this control's area and resets the cursor.
    if (hovered_ == control) Hover(nullptr);
    Redraw();
}

void FltkTimelineBox::InView(const Row& row, int left, int right,
                             std::vector<FltkTimelineControl*>* out) const {
    // The boxes of a row keep the order of their effects, so their right
    // edges rise with their left ones: from the last box that starts before
    // the right end back to the first that ends before the left one.
    const size_t first = out->size();
    // Example: for boxes [0, 10), [10, 20) and [20, 30), with left 12 and right 25, the walk
    // starts at the box at 20. It keeps that box and the one at 10, and stops at the one ending at
    // 10. Zero-width boxes are neither kept nor used to stop the walk.
    auto it = row.lower_bound({right, 0, nullptr});
    while (it != row.begin()) {
        --it;
        FltkTimelineControl* c = std::get<2>(*it);
        if (c->left + c->width <= left && c->width > 0) break;
        if (c->width > 0) out->push_back(c);
    }
    // Only the entries added by this call are reversed, so results from earlier rows keep their
    // order.
    std::reverse(out->begin() + static_cast<std::ptrdiff_t>(first), out->end());
}

FltkTimelineControl* FltkTimelineBox::ControlAt(int x, int y) const {
    const int cx = x - offsetX_;
    // Rows are keyed in content coordinates, while Contains checks box coordinates.
    const int cy = y - offsetY_;
    std::vector<FltkTimelineControl*> found;
    for (const auto& [top, row] : rows_) {
        // Rows come in rising order of top; any row that starts above the point may still hold a
        // tall box over it.
        if (top > cy) break;
        found.clear();
        InView(row, cx, cx + 1, &found);
        // Later entries are tested first, so where boxes overlap, the one further right, or made
        // later, wins.
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            if ((*it)->Contains(x, y)) return *it;
    }
    return nullptr;
}

TimelinePaintBox* FltkTimelineBox::PaintBoxAt(int x, int y) const {
    FltkTimelineControl* c = ControlAt(x, y);
    return c ? c->paintBox : nullptr;
}

void FltkTimelineBox::Hover(FltkTimelineControl* control) {
    if (!widget_) return;
    if (control != hovered_) {
        hovered_ = control;
        if (control && control->hintShown) {
            // The tooltip keeps the text's address: the box's own copy outlives
            // the control.
            hint_ = control->hint;
            Fl_Tooltip::enter_area(widget_, widget_->x() + control->Left(),
                                   widget_->y() + control->Top(), control->width, control->height,
                                   hint_.c_str());
        } else {
            // An empty area with no text takes the tooltip down.
            Fl_Tooltip::enter_area(widget_, 0, 0, 0, 0, nullptr);
        }
    }
    Fl_Window* window = widget_->window();
    // The cursor is set on every call, so a changed cursor takes effect on the next pointer move,
    // even over the same control.
    if (window)
        window->cursor(control && control->cursor == TimelineCursor::HorizontalResize
                           ? FL_CURSOR_WE
                           : FL_CURSOR_DEFAULT);
}

void FltkTimelineBox::Draw() {
    if (!widget_) return;
    const Rect area{widget_->x(), widget_->y(), widget_->w(), widget_->h()};
    fl_push_clip(area.x, area.y, area.w, area.h);
    fl_color(kBoxColour);
    fl_rectf(area.x, area.y, area.w, area.h);
    // Layers are painted as background fill, background callback, shapes, paint boxes, then
    // overlay, each over the ones before it.
    if (onDrawBackground) onDrawBackground(area.x, area.y, area.w, area.h);
    for (FltkTimelineControl* c : shapes_) {
        const Rect bounds{area.x + c->Left(), area.y + c->Top(), c->width, c->height};
        const Rect visible = bounds.Intersect(area);
        if (visible.Empty()) continue;
        fl_color(FL_BLACK);
        fl_rectf(visible.x, visible.y, visible.w, visible.h);
    }
    // Only the rows and the boxes in view.
    std::vector<FltkTimelineControl*> inView;
    for (const auto& [top, row] : rows_) {
        const int rowTop = top + offsetY_;
        // rowTop is relative to the widget; rows starting below its bottom cannot be seen, and the
        // sorted order lets the loop end there.
        if (rowTop >= area.h) break;
        // This is the visible content span: with an offset of -100 and a width of 400, it runs
        // from 100 to 500.
        InView(row, -offsetX_, area.w - offsetX_, &inView);
    }
    lastDrawn_ = static_cast<int64_t>(inView.size());
    for (FltkTimelineControl* c : inView) {
        // The shortest effects stay in sight.
        const Rect bounds{area.x + c->Left(), area.y + c->Top(),
                          std::max(c->width, kMinimumDrawnWidth), c->height};
        const Rect visible = bounds.Intersect(area);
        if (visible.Empty() || !c->handlers.paint) continue;
        // Each handler draws through its own clip and a canvas whose origin is the box's top-left
        // corner.
        fl_push_clip(visible.x, visible.y, visible.w, visible.h);
        FltkCanvas canvas(bounds.x, bounds.y, visible);
        c->handlers.paint(canvas);
        fl_pop_clip();
    }
    if (onDrawOverlay) onDrawOverlay(area.x, area.y, area.w, area.h);
    fl_pop_clip();
    // What is under the pointer may have changed without it moving (zoom,
    // scroll, a box removed): the hint follows.
    int mouseX = 0, mouseY = 0;
    Fl::get_mouse(mouseX, mouseY);
    if (Fl_Window* window = widget_->window()) {
        const int x = mouseX - window->x_root() - widget_->x();
        const int y = mouseY - window->y_root() - widget_->y();
        // Skipped while a button is held on a box, so a drag keeps its own hover.
        if (x >= 0 && y >= 0 && x < widget_->w() && y < widget_->h() && !captured_)
            Hover(ControlAt(x, y));
    }
}

int FltkTimelineBox::Handle(int event) {
    if (!widget_) return 0;
    // Event coordinates are made relative to the widget, the box coordinates that ControlAt and
    // Contains use.
    const int x = Fl::event_x() - widget_->x();
    const int y = Fl::event_y() - widget_->y();
    switch (event) {
        case FL_ENTER:
        case FL_MOVE: {
            FltkTimelineControl* c = ControlAt(x, y);
            if (c && c->handlers.mouseMove) {
                // The paint box is read before the handler runs. The hover is found again
                // afterwards, since the handler may change bounds, hint or cursor.
                TimelinePaintBox* box = c->paintBox;
                c->handlers.mouseMove(x - c->Left(), y - c->Top());
                Hover(ControlAt(x, y));
                if (onPaintBoxMouse) onPaintBoxMouse(box, BoxMouse::Move, -1);
            } else {
                Hover(c);
                if (onBackgroundMouse) onBackgroundMouse(BoxMouse::Move, -1, x, y);
            }
            return 1;
        }
        case FL_LEAVE:
            Hover(nullptr);
            return 1;
        case FL_PUSH: {
            const int button = ButtonOfEvent();
            FltkTimelineControl* c = ControlAt(x, y);
            if (!c) {
                if (onBackgroundMouse) onBackgroundMouse(BoxMouse::Down, button, x, y);
                return 1;
            }
            // The right button opens a menu that takes the release itself.
            if (button != kMouseRight) {
                // Until release, drags go to this control even outside its bounds, with
                // coordinates that may then be negative.
                captured_ = c;
                capturedButton_ = button;
            }
            TimelinePaintBox* box = c->paintBox;
            if (c->handlers.mouseDown) c->handlers.mouseDown(button, x - c->Left(), y - c->Top());
            if (onPaintBoxMouse) onPaintBoxMouse(box, BoxMouse::Down, button);
            return 1;
        }
        case FL_DRAG: {
            FltkTimelineControl* c = captured_;
            if (!c) {
                if (onBackgroundMouse) onBackgroundMouse(BoxMouse::Move, -1, x, y);
                return 1;
            }
            TimelinePaintBox* box = c->paintBox;
            if (c->handlers.mouseMove) c->handlers.mouseMove(x - c->Left(), y - c->Top());
            // A handler that removes the control clears captured_ through Forget, and the hover is
            // then left alone.
            if (captured_ == c) Hover(c);
            if (onPaintBoxMouse) onPaintBoxMouse(box, BoxMouse::Move, -1);
            return 1;
        }
        case FL_RELEASE: {
            const int button = ButtonOfEvent();
            // Capture is dropped before the handlers run, so a release always ends it.
            FltkTimelineControl* c = captured_ ? captured_ : ControlAt(x, y);
            captured_ = nullptr;
            if (!c) {
                if (onBackgroundMouse) onBackgroundMouse(BoxMouse::Up, button, x, y);
                return 1;
            }
            TimelinePaintBox* box = c->paintBox;
            if (c->handlers.mouseUp) c->handlers.mouseUp(button, x - c->Left(), y - c->Top());
            if (onPaintBoxMouse) onPaintBoxMouse(box, BoxMouse::Up, button);
            return 1;
        }
        case FL_MOUSEWHEEL:
            // Returning 0 when there is no wheel handler lets FLTK pass the event on.
            if (!onWheel) return 0;
            onWheel(Fl::event_dx(), Fl::event_dy(), x, y);
            return 1;
        default:
            return 0;
    }
}

FltkTimelineForm::~FltkTimelineForm() {
    // Removes any pending RunChosen, which would otherwise run on a destroyed form.
    Fl::remove_timeout(RunChosen, this);
}

void FltkTimelineForm::PopupMenu(TimelinePaintBox* owner, int screenX, int screenY) {
    if (!entries) return;
    std::vector<Entry> list = entries(owner);
    if (list.empty()) return;
    // The extra zeroed item ends the menu array. Item texts point into list, which outlives the
    // popup call.
    std::vector<Fl_Menu_Item> items(list.size() + 1, Fl_Menu_Item{});
    for (size_t i = 0; i < list.size(); ++i) {
        items[i].text = list[i].label.c_str();
        items[i].flags = list[i].enabled ? 0 : FL_MENU_INACTIVE;
    }
    Fl_Widget* widget = box_ ? box_->Widget() : nullptr;
    Fl_Window* window = widget ? widget->window() : nullptr;
    // popup takes window coordinates, so the window's origin is subtracted from the screen
    // position.
    const int x = screenX - (window ? window->x_root() : 0);
    const int y = screenY - (window ? window->y_root() : 0);
    const Fl_Menu_Item* picked = items[0].popup(x, y);
    if (!picked || !picked->text) return;
    // The picked item's index in items is its index in list.
    chosen_ = list[static_cast<size_t>(picked - items.data())].action;
    // The action runs from a zero-delay timeout, after the menu and the current event are done; a
    // second pick before then replaces it.
    Fl::add_timeout(0.0, RunChosen, this);
}

void FltkTimelineForm::RunChosen(void* self) {
    auto* form = static_cast<FltkTimelineForm*>(self);
    std::function<void()> action = std::move(form->chosen_);
    // A moved-from std::function is left in an unspecified state, so it is cleared explicitly; the
    // action may then store a new one.
    form->chosen_ = nullptr;
    if (action) action();
}
