// The timeline editor's operations on a sequence: its visuals (separator
// lines and effect boxes in the editor's box), their mouse handlers, insertion
// at a mouse position, zoom and scroll, shifting and inserting time, and the
// link check.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "frame/frame_facts.h"
#include "platform/ui/message_box.h"
#include "platform/ui/timeline_visuals.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/block_file.h"
#include "player/sequence/sequence.h"

namespace {

// Each track's separator line is this many pixels wide and tall, starting at x 0.
constexpr int32_t kSeparatorWidth = 0x4FFF;
constexpr int32_t kSeparatorHeight = 2;
// An effect never gets shorter than this many pixels by dragging or inserting.
constexpr int32_t kMinimumPixels = 16;
// The new effect's half width in pixels.
constexpr int32_t kInsertHalfWidth = 32;
// Pixels from either edge where a press starts dragging that edge.
constexpr int32_t kEdgeGrip = 8;
// Far enough out for any sequence; beyond it every position is pixel 0.
constexpr int32_t kMaxZoom = 1 << 16;
// As many tracks as a sequence file may hold.
constexpr int32_t kMaxTracks = 256;

constexpr uint32_t kBlack = TimelineRgb(0, 0, 0);
constexpr uint32_t kGrey = TimelineRgb(128, 128, 128);
constexpr uint32_t kCyan = TimelineRgb(0, 255, 255);
constexpr uint32_t kWhite = TimelineRgb(255, 255, 255);
constexpr uint32_t kYellow = TimelineRgb(255, 255, 0);
constexpr uint32_t kRed = TimelineRgb(255, 0, 0);

// Bits of an effect's displayFlags read by Paint: the marker flag draws a red bar, the hatch flag
// yellow vertical lines.
constexpr int32_t kMarkerFlag = 2;
constexpr int32_t kHatchFlag = 4;

// Saturates a 64-bit intermediate to int32, so pixel and position arithmetic that overflows clips
// to the limits instead of wrapping.
int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// An effect not on a track has no sequence, and callers return early on null.
TSequence* SequenceOf(const TEffect* effect) {
    return effect->track ? effect->track->sequence : nullptr;
}

// Null for a track with no effects.
TEffect* LastEffect(const TTrack* track) {
    TEffect* last = track->firstEffect;
    while (last && last->next) last = last->next;
    return last;
}

// Moves from and every effect after it by d, then fits them in order.
void MoveFrom(TEffect* from, int32_t d) {
    for (TEffect* e = from; e; e = e->next) {
        e->start += d;
        e->end += d;
    }
    // Fitting runs in a second pass, in list order, only after every effect has been moved.
    for (TEffect* e = from; e; e = e->next) e->Fit();
}

}  // namespace

// ---- positions and pixels

int32_t TSequence::PositionOfPixel(int32_t x) const {
    // Zoom is units per pixel and below 1 counts as 1: zoom 10, scroll 5 and x 3 give (3 + 5) * 10
    // = 80.
    return Clamp32((int64_t{x} + scroll) * std::max(zoom, 1));
}

// The inverse with integer division: position 85 at zoom 10 and scroll 5 gives 8 - 5 = 3, so every
// position within one pixel maps to the same x.
int32_t TSequence::PixelOfPosition(int32_t position) const {
    return Clamp32(int64_t{position} / std::max(zoom, 1) - scroll);
}

// ---- visuals

void TTrack::CreateVisual() {
    // Calling again does nothing once a shape exists, and nothing happens without a sequence or
    // box. The separator sits just below the track's band, at top + height.
    if (shape || !sequence || !sequence->box) return;
    shape = sequence->box->CreateShape();
    shape->SetBounds(0, top + height, kSeparatorWidth, kSeparatorHeight);
}

void TTrack::PlaceVisual() {
    if (!shape) return;
    // Keeps the separator's left, width and height, moves it only to the track's new bottom, then
    // repositions each effect box on the track.
    shape->SetBounds(shape->Left(), top + height, shape->Width(), shape->Height());
    for (TEffect* e = firstEffect; e; e = e->next) e->PlaceVisual();
}

void TTrack::DeleteVisual() {
    // Reset to null so CreateVisual can build a new one.
    delete shape;
    shape = nullptr;
}

void TEffect::CreateVisual() {
    TSequence* sequence = SequenceOf(this);
    if (paintBox || !sequence || !sequence->box) return;
    TimelinePaintHandlers handlers;
    // The handlers capture this, so the paint box has to be deleted through DeleteVisual before
    // the effect is destroyed.
    handlers.paint = [this](TimelineCanvas& canvas) { Paint(canvas); };
    handlers.mouseMove = [this](int x, int y) { MouseMove(x, y); };
    handlers.mouseDown = [this](int button, int x, int y) { MouseDown(button, x, y); };
    handlers.mouseUp = [this](int button, int x, int y) { MouseUp(button, x, y); };
    paintBox = sequence->box->CreatePaintBox(handlers);
    // Zero bounds until PlaceVisual sizes the box; dragMode starts idle.
    paintBox->SetBounds(0, 0, 0, 0);
    paintBox->SetCursor(TimelineCursor::Arrow);
    paintBox->SetHint("Click to edit", true);
    dragMode = 0;
}

void TEffect::PlaceVisual() {
    TSequence* sequence = SequenceOf(this);
    if (!paintBox || !sequence) return;
    // Both edges go through the same integer division as PixelOfPosition, so width is end pixel
    // minus start pixel plus one: start 100 and end 299 at zoom 10 give left 10 - scroll and width
    // 29 - 10 + 1 = 20.
    const int64_t zoom = std::max(sequence->zoom, 1);
    const int64_t left = start / zoom - sequence->scroll;
    const int64_t width = end / zoom - start / zoom + 1;
    // A negative width, from end lying before start, is drawn as 0.
    paintBox->SetBounds(Clamp32(left), track->top, Clamp32(std::max<int64_t>(width, 0)),
                        track->height);
    paintBox->Invalidate();
}

void TEffect::DeleteVisual() {
    // A removed effect is no longer the one last clicked.
    if (TSequence* sequence = SequenceOf(this); sequence && sequence->selectedEffect == this)
        sequence->selectedEffect = nullptr;
    delete paintBox;
    paintBox = nullptr;
}

void TEffect::Paint(TimelineCanvas& canvas) {
    if (!paintBox) return;
    // The drawing is at least kMinimumDrawnWidth wide even when the box is narrower.
    const int w = std::max(paintBox->Width(), kMinimumDrawnWidth);
    const int h = paintBox->Height();
    canvas.SetPen(kBlack);
    // The fill shows the binding: grey without a plug-in, cyan for a fader, white otherwise.
    canvas.SetBrush(!plugin ? kGrey : plugin->IsFader() ? kCyan : kWhite);
    canvas.Rectangle(0, 0, w, h);
    // A disabled effect gets a line on every second row over its fill.
    if (!enabled)
        for (int y = 0; y < h; y += 2) canvas.Line(0, y, w, y);
    if (displayFlags & kHatchFlag) {
        canvas.SetPen(kYellow);
        canvas.SetBrush(kYellow);
        for (int x = 0; x < w; x += 2) canvas.Line(x, 0, x, h);
    }
    if (displayFlags & kMarkerFlag) {
        canvas.SetPen(kRed);
        canvas.SetBrush(kRed);
        canvas.Rectangle(0, 38, w, 8);
    }
    if (plugin && plugin->icon) {
        const PluginIcon* icon = plugin->icon;
        // The plug-in's icon size is clamped to 0..PLUGIN_ICON_SIZE in each direction.
        canvas.DrawIcon(4, 4, icon->pixels, std::clamp<int>(icon->width, 0, PLUGIN_ICON_SIZE),
                        std::clamp<int>(icon->height, 0, PLUGIN_ICON_SIZE));
    }
    // The plug-in's name and the editor's short label beside the icon where
    // there is room; a label "#RRGGBB" is a colour swatch.
    constexpr int kTextLeft = 8 + PLUGIN_ICON_SIZE;
    // Text needs at least 24 pixels beyond the text column; a narrower box shows only the fill and
    // icon.
    if (!plugin || w < kTextLeft + 24) return;
    canvas.SetPen(kBlack);
    canvas.Text(kTextLeft, 15, plugin->info.name);
    const TSequence* sequence = SequenceOf(this);
    if (!sequence || !sequence->effectLabel) return;
    const std::string label = sequence->effectLabel(*this);
    // Only a label of exactly seven characters starting with '#' is a swatch; strtoul reads the
    // hex digits after '#', so "#00FF00" gives 0x00FF00.
    if (label.size() == 7 && label[0] == '#') {
        const uint32_t colour = static_cast<uint32_t>(std::strtoul(label.c_str() + 1, nullptr, 16));
        canvas.SetPen(kBlack);
        canvas.SetBrush(colour);
        canvas.Rectangle(kTextLeft, 20, kTextLeft + 14, 34);
    } else if (!label.empty()) {
        canvas.SetPen(0x404040);
        canvas.Text(kTextLeft, 31, label);
    }
}

void TEffect::MouseMove(int32_t x, int32_t) {
    TSequence* sequence = SequenceOf(this);
    if (!paintBox || !sequence) return;
    const int64_t w = paintBox->Width();
    // Resize arrows show within kEdgeGrip pixels of either edge, the same zones in which MouseDown
    // starts a drag.
    paintBox->SetCursor(x <= kEdgeGrip || x >= w - kEdgeGrip ? TimelineCursor::HorizontalResize
                                                             : TimelineCursor::Arrow);
    const int64_t zoom = std::max(sequence->zoom, 1);
    // Left edge: the move is the mouse x measured from 4 pixels in, times zoom. If that leaves
    // fewer than kMinimumPixels, d is set so the effect is exactly that long: zoom 10, start 1000,
    // end 1300, x 50 gives d 460, too long, so d = 1300 - 160 - 1000 = 140 and start becomes 1140.
    if (dragMode == 1) {
        int64_t d = (x - 4) * zoom;
        if ((int64_t{end} - start - d) / zoom < kMinimumPixels)
            d = int64_t{end} - kMinimumPixels * zoom - start;
        start = Clamp32(start + d);
        Fit();
    } else if (dragMode == 2) {
        // Right edge likewise, measured from 4 pixels inside the right edge; the limit keeps end
        // at least kMinimumPixels * zoom after start.
        int64_t d = (x - (w - 4)) * zoom;
        if ((int64_t{end} + d - start) / zoom < kMinimumPixels)
            d = int64_t{start} + kMinimumPixels * zoom - end;
        end = Clamp32(end + d);
        Fit();
    }
}

void TEffect::MouseDown(int32_t button, int32_t x, int32_t y) {
    TSequence* sequence = SequenceOf(this);
    if (!sequence) return;
    // Every press selects this effect, right clicks included.
    sequence->selectedEffect = this;
    if (button == kMouseRight) {
        if (!paintBox || !sequence->form) return;
        int sx = x;
        int sy = y;
        // The menu position is converted from box to screen coordinates.
        paintBox->ClientToScreen(&sx, &sy);
        sequence->form->PopupMenu(paintBox, sx, sy);
        return;
    }
    // In a box no wider than 2 * kEdgeGrip a press can be in both grips and ends up dragging the
    // right edge, because that test runs second; a press in the middle leaves dragMode as it was.
    if (x <= kEdgeGrip) dragMode = 1;
    if (paintBox && x >= paintBox->Width() - kEdgeGrip) dragMode = 2;
}

void TEffect::MouseUp(int32_t, int32_t, int32_t) {
    // Any button's release ends the drag.
    dragMode = 0;
}

// ---- sequence operations

void TSequence::CreateInterface(TimelineBox* editorBox, TimelineForm* editorForm) {
    if (!editorBox || !editorForm) {
        ShowNotice("Could not create interface: form or box invalid!");
        return;
    }
    box = editorBox;
    form = editorForm;
    // Whatever the sequence holds already shows too.
    for (TTrack* t = firstTrack; t; t = t->next) {
        // Separators and effect boxes are created before PlaceVisual, which gives the effect boxes
        // their bounds.
        t->CreateVisual();
        for (TEffect* e = t->firstEffect; e; e = e->next) e->CreateVisual();
        t->PlaceVisual();
    }
    while (trackCount < 4) AppendTrack();
}

int32_t TSequence::InsertEffectAt(int32_t x, int32_t y, int32_t pluginIndex,
                                  TPluginManager* manager) {
    // The selection is cleared up front, whatever the outcome.
    selectedEffect = nullptr;
    if (pluginIndex == -2) ShowNotice("Plugin -2 indicates error!");
    // Returns 1 when nothing is inserted (no track, or pluginIndex -1), 2 when there is no room, 3
    // when an effect is inserted. Without a track the user may append one, up to kMaxTracks.
    TTrack* track = TrackAtY(y);
    if (!track) {
        if (ShowMessage("There is no track at this position yet. Do you want to create a new "
                        "one?",
                        "Candlewheel", MB_YESNO | MB_ICONQUESTION) == IDYES) {
            if (trackCount < kMaxTracks) {
                AppendTrack();
            } else {
                ShowNotice("A sequence holds at most " + std::to_string(kMaxTracks) + " tracks.");
            }
        }
        return 1;
    }
    if (pluginIndex == -1) return 1;

    // The room the new effect gets once fitted between its neighbours: less
    // than the shortest effect a drag leaves is no room.
    const int32_t position = PositionOfPixel(x);
    TEffect* before = track->EffectBefore(position);
    // after is the effect following before, or the track's first when there is none before.
    TEffect* after = before ? before->next : track->firstEffect;
    // The wanted span is kInsertHalfWidth pixels either side of the mouse: zoom 10, scroll 0 and x
    // 100 give 680 to 1320.
    const int32_t wantedStart = PositionOfPixel(x - kInsertHalfWidth);
    const int32_t wantedEnd = PositionOfPixel(x + kInsertHalfWidth);
    int64_t roomStart = wantedStart;
    int64_t roomEnd = wantedEnd;
    // The room is cut back to just after before's end, to no lower than 0, and to just before
    // after's start.
    if (before && before->end >= roomStart) roomStart = int64_t{before->end} + 1;
    if (roomStart < 0) roomStart = 0;
    if (after && after->start <= roomEnd) roomEnd = int64_t{after->start} - 1;
    if ((roomEnd - roomStart) / std::max(zoom, 1) < kMinimumPixels) {
        ShowMessage(
            "There is not enough space to insert an effect here. Zoom in first, if you want a "
            "very short effect.",
            "Candlewheel", MB_ICONINFORMATION);
        return 2;
    }

    auto* effect = new TEffect(track);
    // A negative index other than -1, such as -2, inserts an effect with no plug-in bound.
    if (pluginIndex >= 0) effect->BindPlugin(manager, pluginIndex);
    effect->InsertAfter(before);
    // The effect gets the wanted span, not the room computed above; only Fit runs after it.
    effect->start = wantedStart;
    effect->end = wantedEnd;
    effect->Fit();
    return 3;
}

void TSequence::Zoom(int32_t factor, int32_t divide) {
    // Divides when divide is nonzero (a factor of 0 leaves zoom as it is) and multiplies
    // otherwise; the result is clamped to 1..kMaxZoom, so 40000 times 2 becomes 65536. Every
    // effect is refitted afterwards.
    int64_t z = zoom;
    if (divide) {
        if (factor != 0) z /= factor;
    } else {
        z *= factor;
    }
    zoom = static_cast<int32_t>(std::clamp<int64_t>(z, 1, kMaxZoom));
    for (TTrack* t = firstTrack; t; t = t->next)
        for (TEffect* e = t->firstEffect; e; e = e->next) e->Fit();
}

void TSequence::SetScroll(int32_t x) {
    // The box scrolls by old minus new, so going from 100 to 130 scrolls by -30; scroll is stored
    // last so the difference still uses the old value.
    if (x < 0) x = 0;
    if (box) box->ScrollBy(Clamp32(int64_t{scroll} - x), 0);
    scroll = x;
}

// Moves the effects after the one before pixel x on the track at y by dx pixels in units. Returns
// false without a track, without an effect before x, or with nothing following it.
bool TSequence::ShiftTrackAfter(int32_t x, int32_t y, int32_t dx) {
    TTrack* track = TrackAtY(y);
    if (!track) return false;
    TEffect* before = track->EffectBefore(PositionOfPixel(x));
    if (!before) return false;
    TEffect* first = before->next;
    if (!first) return false;
    // d is the difference of two positions, so zoom and scroll apply: zoom 10, x 50 and dx -5 give
    // d -50.
    int64_t d = int64_t{PositionOfPixel(Clamp32(int64_t{x} + dx))} - PositionOfPixel(x);
    // Moving back stops at the effect before; moving on stops at the last
    // position there is.
    d = std::max<int64_t>(d, int64_t{before->end} + 1 - first->start);
    // The upper limit is INT32_MAX minus the last effect's end: a last end of INT32_MAX - 20
    // allows at most 20 units forward.
    d = std::min<int64_t>(d, int64_t{std::numeric_limits<int32_t>::max()} - LastEffect(track)->end);
    MoveFrom(first, static_cast<int32_t>(d));
    return true;
}

// Inserts (dx > 0) or removes (dx < 0) time at pixel x on every track. A first pass narrows d to
// the tightest limit of all tracks, and a second pass applies it.
bool TSequence::InsertTime(int32_t x, int32_t dx) {
    const int32_t q = PositionOfPixel(x);
    int64_t d = int64_t{PositionOfPixel(Clamp32(int64_t{x} + dx))} - q;
    // Taking time away shortens the covering effects and closes gaps, but
    // never turns an effect inside out or runs one into the one before it;
    // every track moves by the same amount.
    for (TTrack* t = firstTrack; t; t = t->next) {
        TEffect* last = LastEffect(t);
        if (!last) continue;
        if (TEffect* covering = t->EffectAt(q)) {
            // A covering effect bounds removal by its length: d >= start - end keeps end + d at or
            // after start.
            d = std::max<int64_t>(d, int64_t{covering->start} - covering->end);
        } else {
            TEffect* before = t->EffectBefore(q);
            TEffect* first = before ? before->next : t->firstEffect;
            if (first)
                d = std::max<int64_t>(d, (before ? int64_t{before->end} + 1 : 0) - first->start);
        }
        d = std::min<int64_t>(d, int64_t{std::numeric_limits<int32_t>::max()} - last->end);
    }
    // Zero, as when a track without room blocks all removal, changes nothing.
    if (d == 0) return false;
    const int32_t shift = static_cast<int32_t>(d);
    bool changed = false;
    for (TTrack* t = firstTrack; t; t = t->next) {
        if (TEffect* covering = t->EffectAt(q)) {
            // Only the covering effect's end moves; every effect after it shifts whole.
            covering->end += shift;
            for (TEffect* e = covering->next; e; e = e->next) {
                e->start += shift;
                e->end += shift;
            }
            for (TEffect* e = covering; e; e = e->next) e->Fit();
            changed = true;
            continue;
        }
        // Without an effect before the point, every effect of the track lies
        // after it and moves.
        TEffect* before = t->EffectBefore(q);
        TEffect* first = before ? before->next : t->firstEffect;
        if (!first) continue;
        MoveFrom(first, shift);
        changed = true;
    }
    return changed;
}

// Inserts or removes units at a position on every track, but checks every track first: any track
// that cannot take the change refuses the whole call, with the reason in *why, before anything
// moves.
bool TSequence::InsertTimeAt(int32_t position, int64_t units, std::string* why) {
    constexpr int64_t kLast = std::numeric_limits<int32_t>::max();
    auto refuse = [why](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    if (units == 0) return refuse("There is no time to insert.");
    if (position < 0) return refuse("Time is inserted at a position of 0 or more.");
    if (units < -kLast || units > kLast)
        return refuse("That is more time than a timeline holds (" + std::to_string(kLast) +
                      " units).");
    int32_t trackNumber = 1;
    for (TTrack* t = firstTrack; t; t = t->next, ++trackNumber) {
        TEffect* last = LastEffect(t);
        // Tracks whose last effect ends before the position need no check.
        if (!last || last->end < position) continue;
        if (units > 0 && int64_t{last->end} + units > kLast)
            return refuse("Track " + std::to_string(trackNumber) +
                          " would run past the last position there is (" + std::to_string(kLast) +
                          ").");
        if (units < 0) {
            // Only time that no effect covers is taken away.
            TEffect* covering = t->EffectAt(position);
            TEffect* before = t->EffectBefore(position);
            // Removal needs a gap: with a covering effect nothing is free, otherwise free runs
            // from the position to the next effect's start, so position 100 and a next effect at
            // 130 allow up to 30 units.
            TEffect* next = covering ? covering : before ? before->next : t->firstEffect;
            const int64_t free = covering ? 0 : int64_t{next->start} - position;
            if (free < -units)
                return refuse("Only " + std::to_string(free) + " units are free at position " +
                              std::to_string(position) + " on track " +
                              std::to_string(trackNumber) + "; " + std::to_string(-units) +
                              " cannot be taken away.");
        }
    }
    const int32_t shift = static_cast<int32_t>(units);
    bool changed = false;
    for (TTrack* t = firstTrack; t; t = t->next) {
        // Removal with a covering effect was refused above, so a covering effect is looked up only
        // for insertion.
        TEffect* covering = units > 0 ? t->EffectAt(position) : nullptr;
        TEffect* before = t->EffectBefore(position);
        TEffect* first = covering ? covering->next : before ? before->next : t->firstEffect;
        if (covering) {
            covering->end += shift;
            changed = true;
        }
        for (TEffect* e = first; e; e = e->next) {
            e->start += shift;
            e->end += shift;
            changed = true;
        }
        // Refits from the lengthened effect, or else from the first moved one.
        for (TEffect* e = covering ? covering : first; e; e = e->next) e->Fit();
    }
    if (!changed) return refuse("There is no effect at or after that position.");
    return true;
}

// Refuses, with a reason in *why, without a track or an effect to move, for 0 units or units
// beyond the int32 range, when moving back would cross the effect before or position 0, or when
// the last effect would pass INT32_MAX.
bool TSequence::ShiftTrackFrom(TTrack* track, int32_t position, int64_t units, std::string* why) {
    constexpr int64_t kLast = std::numeric_limits<int32_t>::max();
    auto refuse = [why](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    if (!track) return refuse("There is no track to shift.");
    TEffect* before = track->EffectBefore(position);
    TEffect* first = before ? before->next : track->firstEffect;
    if (!first) return refuse("There is no effect after that position on the track.");
    if (units == 0) return refuse("There is no time to shift by.");
    if (units < -kLast || units > kLast)
        return refuse("That is more time than a timeline holds (" + std::to_string(kLast) +
                      " units).");
    // The gap before the first effect to move: first at 500 and before ending at 449 give 500 -
    // 450 = 50, so units down to -50 are allowed.
    const int64_t free = int64_t{first->start} - (before ? int64_t{before->end} + 1 : 0);
    if (units < -free)
        return refuse("Only " + std::to_string(free) + " units are free before the effects to " +
                      "shift; they cannot move back by " + std::to_string(-units) + ".");
    if (int64_t{LastEffect(track)->end} + units > kLast)
        return refuse("The track would run past the last position there is (" +
                      std::to_string(kLast) + ").");
    MoveFrom(first, static_cast<int32_t>(units));
    return true;
}

// Appends report lines; each track ends with "Track ok." even after problems were reported for it.
void TSequence::Check(std::vector<std::string>& lines) const {
    lines.push_back("Checking sequence. ");
    for (TTrack* t = firstTrack; t; t = t->next) {
        int32_t index = 0;
        for (TEffect* e = t->firstEffect; e; e = e->next, ++index) {
            if (index > t->effectCount) {
                // A chain that runs on past its count loops back on itself.
                lines.push_back("Effect chain longer than its count (" +
                                std::to_string(t->effectCount) + ")");
                // The break stops a chain that never ends from looping forever.
                break;
            }
            // Only forward links are checked: each next must point back through prev.
            if (e->next && e->next->prev != e)
                lines.push_back("Broken next link (" + std::to_string(index) + ")");
        }
        lines.push_back("Track ok.");
    }
}

// Re-runs init, with the frame size and format constants, on every effect that has both a plug-in
// and settings; an already initialised effect first gets done. Each is then marked initialised,
// not needing init, and its settings unchanged.
void TSequence::ReinitialiseEffects() {
    RenderParams params{};
    params.width = kFrameWidth;
    params.height = kFrameHeight;
    params.format = kFrameFormatCode;
    for (TTrack* t = firstTrack; t; t = t->next) {
        // releasedBefore is reset on every track, including tracks with no effects.
        t->releasedBefore = nullptr;
        for (TEffect* e = t->firstEffect; e; e = e->next) {
            if (!e->plugin || !e->settings) continue;
            // The picture source is set to the sequence's block file before each plug-in's calls.
            SetCurrentPictureSource(blockFile);
            if (e->initialised && e->plugin->done) e->plugin->done(e->settings);
            if (e->plugin->init) e->plugin->init(e->settings, params);
            e->initialised = 1;
            e->needsInit = 0;
            e->settings->changed = 0;
        }
    }
}
