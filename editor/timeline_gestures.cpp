// The timeline's gestures on the editor's window: the grid and its snapping,
// selections of several effects, moving them by the body, the clipboard,
// nudges, markers, the tempo and the play loop. What they do to the sequence
// is in timeline_moves and timeline_grid; here they are only mapped.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "editor/editor_window.h"
#include "editor/log_pane.h"
#include "editor/properties_panel.h"
#include "editor/ruler_view.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"
#include "player/sequence/text/settings_schema.h"

namespace {

// Holding it drags, inserts and pastes off the grid.
constexpr int kFreeModifier = FL_ALT;

// True while the free modifier is held in the current event's state; callers skip grid snapping
// then.
bool Free() {
    return (Fl::event_state() & kFreeModifier) != 0;
}

}  // namespace

std::function<std::string(const TEffect&)> EffectLabeller() {
    // Schemas are cached per plugin in a map the returned function captures. Each plugin's schema
    // is built once per labeller, and copies of the function share the cache. Effects without a
    // plugin or settings get an empty label.
    auto schemas = std::make_shared<std::map<const TPlugin*, SettingsSchema>>();
    return [schemas](const TEffect& e) -> std::string {
        if (!e.plugin || !e.settings) return {};
        auto found = schemas->find(e.plugin);
        if (found == schemas->end())
            found = schemas->emplace(e.plugin, SettingsSchema::For(e.plugin)).first;
        const auto* bytes = reinterpret_cast<const uint8_t*>(e.settings);
        // The first picture named, else the first colour.
        std::string colour;
        // Fields are scanned in schema order. The first non-empty file name returns at once, as
        // its last path component, so "pics/logo.png" gives "logo.png". Otherwise the first colour
        // field, passed through ColourAsRgb and masked to 24 bits, gives "#RRGGBB". A file name
        // later in the list still wins over an earlier colour. When neither is found, the label is
        // empty.
        for (const SchemaField& field : found->second.fields) {
            if (field.type == SETTINGS_FIELD_FILE_NAME) {
                const std::string name = ReadFileName(bytes, field, 0);
                if (!name.empty()) return std::filesystem::path(name).filename().string();
            } else if (colour.empty() && (field.type == SETTINGS_FIELD_COLOUR ||
                                          field.type == SETTINGS_FIELD_COLOUR_BGR)) {
                const uint32_t rgb =
                    ColourAsRgb(static_cast<uint32_t>(ReadInteger(bytes, field, 0)), field.type);
                char text[8];
                std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
                colour = text;
            }
        }
        return colour;
    };
}

// Built fresh on each call from the current tempo, rate and division, so it follows tempo changes
// without being stored.
TimelineGrid EditorWindow::Grid() const {
    const TSequence* s = Sequence();
    return TimelineGrid(s->tempo, s->rate, gridDivision_);
}

void EditorWindow::SetGridStep(GridDivision division) {
    gridDivision_ = division;
    Note("Snapping to the " + Grid().Describe() + ".");
    UpdateStatus();
    ruler_->redraw();
    box_->Redraw();
}

// Accepts "bpm [beats [first]]". Each optional number is read only if text remains after the
// whitespace, with defaults 4 and 0, so "140" gives 140 4 0 and "125 3" gives 125 3 0.
// Non-numbers, trailing text and values out of range are refused with a message. The result is
// true even when the tempo was already equal.
bool EditorWindow::SetTempoTyped(const std::string& text) {
    std::istringstream in(text);
    double bpm = 0;
    int64_t beats = 4, first = 0;
    in >> bpm;
    if (!in.fail() && !(in >> std::ws).eof()) in >> beats;
    if (!in.fail() && !(in >> std::ws).eof()) in >> first;
    if (in.fail() || !(in >> std::ws).eof() || !(bpm >= 1 && bpm <= 1000) || beats < 1 ||
        beats > 64 || first < 0 || first > INT32_MAX) {
        ShowMessage("\"" + text +
                        "\" is not a tempo: beats per minute (1 to 1000), then beats per bar "
                        "(1 to 64) and the position of the first beat, e.g. \"125 4 0\".",
                    "Tempo", MB_ICONINFORMATION);
        return false;
    }
    const SequenceTempo tempo{bpm, static_cast<int32_t>(beats), static_cast<int32_t>(first)};
    TSequence* s = Sequence();
    // As with every ApplyChange call here, the function returns whether it changed anything; an
    // equal tempo returns false.
    ApplyChange([s, tempo] {
        if (s->tempo == tempo) return false;
        s->tempo = tempo;
        return true;
    });
    Note("Tempo " + text + ": " + Grid().Describe() + ".");
    UpdateStatus();
    return true;
}

void EditorWindow::TempoAsked() {
    const SequenceTempo& t = Sequence()->tempo;
    char current[96];
    // Offers the current tempo as the default text, with 120 when the stored bpm is not positive;
    // %g prints 125 rather than 125.000000.
    std::snprintf(current, sizeof current, "%g %d %d", t.bpm > 0 ? t.bpm : 120.0, t.beatsPerBar,
                  t.firstBeat);
    const char* answer =
        fl_input("Beats per minute, beats per bar, and the position of the first beat:", current);
    // A cancelled prompt returns null and changes nothing.
    if (answer) SetTempoTyped(answer);
}

// ---- selection

std::vector<TEffect*> EditorWindow::SelectedEffects() const {
    // Joins selection_ with Selected(). A single effect is returned as it is; more than one are
    // put in OrderedEffects' order.
    std::vector<TEffect*> wanted = selection_;
    if (Selected()) wanted.push_back(Selected());
    if (wanted.size() == 1) return wanted;
    return OrderedEffects(*Sequence(), wanted);
}

void EditorWindow::SelectEffects(const std::vector<TEffect*>& effects) {
    selection_ = effects;
    // The last effect given becomes the sequence's selected effect, or none for an empty list.
    Sequence()->selectedEffect = effects.empty() ? nullptr : effects.back();
    marksKnown_ = false;
    SelectionChanged();
    box_->Redraw();
}

// ---- moves

bool EditorWindow::MoveSelected(int64_t units, int32_t tracks) {
    const std::vector<TEffect*> effects = SelectedEffects();
    if (effects.empty()) return false;
    std::string why;
    bool moved = false;
    // MoveEffects does the move and fills `why` when it refuses. The change counts only when
    // something moved by a non-zero amount. A zero move still returns true.
    ApplyChange([&] {
        moved = MoveEffects(*Sequence(), effects, units, tracks, &why);
        return moved && (units != 0 || tracks != 0);
    });
    if (!moved) {
        Note("Not moved: " + why + ".");
        return false;
    }
    Note("Moved " + std::to_string(effects.size()) +
         (effects.size() == 1 ? " effect by " : " effects by ") + std::to_string(units) + " units" +
         (tracks ? " and " + std::to_string(tracks) + " tracks" : "") + ".");
    return true;
}

bool EditorWindow::NudgeSelected(int direction) {
    const std::vector<TEffect*> effects = SelectedEffects();
    if (effects.empty()) return false;
    // The earliest start leads the nudge. With an active grid, the target is the next or previous
    // grid line from it. Otherwise it is one pixel's worth of units, so at zoom 16 a start of 100
    // goes to 84 on a left nudge. The whole selection moves by that difference and keeps its
    // spacing.
    int32_t earliest = effects.front()->start;
    for (TEffect* e : effects) earliest = std::min(earliest, e->start);
    const TimelineGrid grid = Grid();
    int64_t target = 0;
    if (grid.Active())
        target = direction > 0 ? grid.Next(earliest) : grid.Previous(earliest);
    else
        target = int64_t{earliest} + direction * int64_t{std::max(Sequence()->zoom, 1)};
    return MoveSelected(target - earliest, 0);
}

void EditorWindow::CopySelected() {
    const std::vector<TEffect*> effects = SelectedEffects();
    if (effects.empty()) return;
    // Copying leaves the sequence as it is, so it goes through no ApplyChange.
    clipboard_ = CopyEffects(*Sequence(), effects);
    Note("Copied " + std::to_string(clipboard_.items.size()) +
         (clipboard_.items.size() == 1 ? " effect." : " effects."));
}

void EditorWindow::CutSelected() {
    const std::vector<TEffect*> effects = SelectedEffects();
    if (effects.empty()) return;
    // The effects are copied before they are deleted. selection_ is cleared afterwards because it
    // points at the removed effects.
    clipboard_ = CopyEffects(*Sequence(), effects);
    ApplyChange([&] {
        DeleteEffects(*Sequence(), effects);
        return true;
    });
    selection_.clear();
    Note("Cut " + std::to_string(clipboard_.items.size()) +
         (clipboard_.items.size() == 1 ? " effect." : " effects."));
    SelectionChanged();
}

bool EditorWindow::PasteAtPlayhead() {
    const TimelineGrid grid = Grid();
    // Pastes at the playhead snapped to the grid, or at the playhead itself while the free
    // modifier is held; the pasted effects become the selection.
    const int32_t at = Free() ? playhead_ : grid.Snap(playhead_);
    std::string why;
    std::vector<TEffect*> made;
    ApplyChange([&] {
        made = PasteEffects(*Sequence(), clipboard_, at, &why);
        return !made.empty();
    });
    if (made.empty()) {
        Note("Not pasted: " + why + ".");
        return false;
    }
    Note("Pasted " + std::to_string(made.size()) + (made.size() == 1 ? " effect" : " effects") +
         " at position " + std::to_string(at) + ".");
    SelectEffects(made);
    return true;
}

// ---- markers and the loop

void EditorWindow::AddMarker() {
    TSequence* s = Sequence();
    const int32_t at = playhead_;
    // The name is numbered from the marker count before adding, so the third marker is "marker 3".
    const std::string name = "marker " + std::to_string(s->markers.size() + 1);
    ApplyChange([s, at, name] {
        // upper_bound keeps the markers sorted by position and puts a new marker after any already
        // at the same place.
        auto place =
            std::upper_bound(s->markers.begin(), s->markers.end(), at,
                             [](int32_t p, const SequenceMarker& m) { return p < m.position; });
        s->markers.insert(place, SequenceMarker{name, at});
        return true;
    });
    Note("Marker \"" + name + "\" at position " + std::to_string(at) + ".");
    ruler_->redraw();
}

void EditorWindow::JumpToMarker(int direction) {
    const std::vector<SequenceMarker>& markers = Sequence()->markers;
    const SequenceMarker* found = nullptr;
    // Relies on the markers' position order. Forward takes the first marker after the playhead;
    // backward keeps overwriting, ending on the last marker before it. A marker exactly at the
    // playhead is passed over either way.
    for (const SequenceMarker& m : markers) {
        if (direction > 0 && m.position > playhead_) {
            found = &m;
            break;
        }
        if (direction < 0 && m.position < playhead_) found = &m;
    }
    if (!found) return;
    Note("At marker \"" + found->name + "\".");
    SetPlayhead(found->position);
}

bool EditorWindow::NameMarkerTyped(const std::string& name) {
    TSequence* s = Sequence();
    const auto found =
        std::find_if(s->markers.begin(), s->markers.end(),
                     [this](const SequenceMarker& m) { return m.position == playhead_; });
    if (found == s->markers.end()) {
        Note("There is no marker at the playhead; M puts one there.");
        return false;
    }
    if (name.size() > 256) {
        Note("A marker's name is at most 256 bytes.");
        return false;
    }
    // The lambda keeps an index, not an iterator, into the markers. Names over 256 bytes are
    // refused, and the result is true even when the name is unchanged.
    const size_t index = static_cast<size_t>(found - s->markers.begin());
    ApplyChange([s, index, name] {
        if (s->markers[index].name == name) return false;
        s->markers[index].name = name;
        return true;
    });
    ruler_->redraw();
    return true;
}

void EditorWindow::NameMarkerAsked() {
    // Only a marker exactly at the playhead can be named; cancelling the prompt leaves it as it
    // was.
    for (const SequenceMarker& m : Sequence()->markers)
        if (m.position == playhead_) {
            const char* answer = fl_input("The marker's name:", m.name.c_str());
            if (answer) NameMarkerTyped(answer);
            return;
        }
    Note("There is no marker at the playhead; M puts one there.");
}

void EditorWindow::LoopSelection() {
    const std::vector<TEffect*> effects = SelectedEffects();
    if (effects.empty()) {
        Note("Select the effects to loop over first.");
        return;
    }
    // The loop spans from the earliest start to the latest end in the selection. It is editor
    // state only and not part of the document's change history.
    int32_t first = effects.front()->start, last = effects.front()->end;
    for (TEffect* e : effects) {
        first = std::min(first, e->start);
        last = std::max(last, e->end);
    }
    loopStart_ = first;
    loopEnd_ = last;
    Note("Play loops over positions " + std::to_string(first) + " to " + std::to_string(last) +
         ".");
    UpdateStatus();
    ruler_->redraw();
    box_->Redraw();
}

void EditorWindow::SetLoopIn() {
    loopStart_ = playhead_;
    // If the out point is not after the new in point, it moves to the sequence's end or to the in
    // point, whichever is later. With the playhead at 500 and the end at 400, the loop becomes 500
    // to 500.
    if (loopEnd_ <= loopStart_) loopEnd_ = std::max(loopStart_, Sequence()->EndPosition());
    Note("Loop from position " + std::to_string(loopStart_) + ".");
    UpdateStatus();
    ruler_->redraw();
    box_->Redraw();
}

void EditorWindow::SetLoopOut() {
    loopEnd_ = playhead_;
    // If the new out point is not after the in point, the in point falls back to 0; an in point of
    // 800 with an out point of 300 gives 0 to 300.
    if (loopEnd_ <= loopStart_) loopStart_ = 0;
    Note("Loop to position " + std::to_string(loopEnd_) + ".");
    UpdateStatus();
    ruler_->redraw();
    box_->Redraw();
}

void EditorWindow::ClearLoop() {
    // Both ends at zero, which the ruler takes as no loop, since it draws only when loopEnd >
    // loopStart.
    loopStart_ = loopEnd_ = 0;
    Note("Play runs on without a loop.");
    UpdateStatus();
    ruler_->redraw();
    box_->Redraw();
}

// ---- tracks

void EditorWindow::UpdateSilenced() {
    bool solo = false;
    // If any track is soloed, every unsoloed track is silenced and mutes are ignored; otherwise
    // only muted tracks are silenced. A render is scheduled because what plays has changed.
    for (TTrack* t = Sequence()->firstTrack; t; t = t->next) solo = solo || t->soloed;
    for (TTrack* t = Sequence()->firstTrack; t; t = t->next)
        t->silenced = solo ? !t->soloed : t->muted;
    box_->Redraw();
    ScheduleRender();
}

void EditorWindow::ToggleMute() {
    TEffect* e = Selected();
    if (!e || !e->track) {
        Note("Select an effect on the track to mute first.");
        return;
    }
    // Mute and solo flip outside ApplyChange, so they are not recorded as document changes. The
    // track number shown counts from 1.
    e->track->muted = !e->track->muted;
    Note("Track " + std::to_string(e->track->Index() + 1) +
         (e->track->muted ? " muted." : " heard again."));
    UpdateSilenced();
}

void EditorWindow::ToggleSolo() {
    TEffect* e = Selected();
    if (!e || !e->track) {
        Note("Select an effect on the track to solo first.");
        return;
    }
    e->track->soloed = !e->track->soloed;
    Note("Track " + std::to_string(e->track->Index() + 1) +
         (e->track->soloed ? " soloed." : " no longer soloed."));
    UpdateSilenced();
}

bool EditorWindow::NameTrackTyped(const std::string& name) {
    TEffect* e = Selected();
    if (!e || !e->track) {
        Note("Select an effect on the track to name first.");
        return false;
    }
    // Names over 256 bytes are refused; an unchanged name records no change, though the result is
    // still true.
    if (name.size() > 256) {
        Note("A track's name is at most 256 bytes.");
        return false;
    }
    TTrack* track = e->track;
    ApplyChange([track, name] {
        if (track->name == name) return false;
        track->name = name;
        return true;
    });
    return true;
}

void EditorWindow::NameTrackAsked() {
    TEffect* e = Selected();
    if (!e || !e->track) {
        Note("Select an effect on the track to name first.");
        return;
    }
    // Cancelling the prompt leaves the name as it was.
    const char* answer = fl_input("The track's name:", e->track->name.c_str());
    if (answer) NameTrackTyped(answer);
}

// A strip at the left of each row: its number, name, and whether it is
// muted or soloed; in view whatever the scroll.
void EditorWindow::DrawTrackHeaders(int ox, int oy) {
    fl_font(FL_HELVETICA, 10);
    int number = 1;
    for (const TTrack* t = Sequence()->firstTrack; t; t = t->next, ++number) {
        // Each label is the row number counting from 1, then the name if any, then the mute and
        // solo tags. Its box is the text width plus 8 pixels, 15 pixels above the row's bottom,
        // and dark when the track is silenced.
        std::string label = std::to_string(number);
        if (!t->name.empty()) label += " " + t->name;
        if (t->muted) label += " [muted]";
        if (t->soloed) label += " [solo]";
        const int width = static_cast<int>(fl_width(label.c_str())) + 8;
        const int top = oy + t->top + t->height - 15;
        fl_color(t->silenced ? fl_rgb_color(90, 90, 96) : fl_rgb_color(226, 228, 234));
        fl_rectf(ox, top, width, 13);
        fl_color(t->silenced ? FL_WHITE : fl_rgb_color(60, 60, 70));
        fl_draw(label.c_str(), ox + 4, top + 10);
    }
}

// ---- mouse

int EditorWindow::BoxX() const {
    // The pointer's position relative to the timeline widget's top-left corner.
    return Fl::event_x() - box_->Widget()->x();
}

int EditorWindow::BoxY() const {
    return Fl::event_y() - box_->Widget()->y();
}

void EditorWindow::BeginBodyDrag(TEffect* effect) {
    std::vector<TEffect*> effects = SelectedEffects();
    // If the grabbed effect is in the selection, the whole selection drags; otherwise only the
    // grabbed effect does. Nothing moves until FollowBodyDrag passes its slack.
    if (std::find(effects.begin(), effects.end(), effect) == effects.end()) effects = {effect};
    bodyDragged_ = effects;
    bodyGrip_ = effect;
    bodyX0_ = BoxX();
    bodyY0_ = BoxY();
    bodyUnits_ = 0;
    bodyTracks_ = 0;
    bodyMoved_ = false;
}

void EditorWindow::FollowBodyDrag() {
    if (!bodyGrip_) return;
    TSequence* s = Sequence();
    const int dx = BoxX() - bodyX0_;
    const int dy = BoxY() - bodyY0_;
    // A few pixels of slack before a click becomes a drag.
    if (!bodyMoved_ && std::abs(dx) < 4 && std::abs(dy) < 4) return;
    bodyMoved_ = true;
    // All dragged effects move by the offset found for the grabbed one. At zoom 8 a 20-pixel drag
    // is 160 units, so a start of 1000 wants 1160. Unless the free modifier is held, that is
    // snapped to the nearest grid line; wanted is clamped to 0..INT32_MAX first because Snap takes
    // an int32_t.
    const int64_t raw = int64_t{dx} * std::max(s->zoom, 1);
    const int64_t wanted = int64_t{bodyGrip_->start} + raw;
    const TimelineGrid grid = Grid();
    int64_t start = wanted;
    if (!Free() && grid.Active())
        start = grid.Snap(static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, INT32_MAX)));
    bodyUnits_ = start - bodyGrip_->start;
    bodyTracks_ = 0;
    // The track offset is the track under the pointer less the grabbed effect's track, or 0 when
    // the pointer is over no track. Only the preview and the status label change here.
    if (TTrack* over = s->TrackAtY(BoxY() - box_->OffsetY()))
        bodyTracks_ = over->Index() - bodyGrip_->track->Index();
    box_->Redraw();
    char text[128];
    std::snprintf(text, sizeof text, "move by %lld units, %d tracks",
                  static_cast<long long>(bodyUnits_), bodyTracks_);
    rateLabel_->copy_label(text);
}

void EditorWindow::EndBodyDrag() {
    if (!bodyGrip_) return;
    // The drag state is copied and cleared before MoveSelected, so the redraw no longer draws the
    // preview. A plain click, or a drag that ends at zero offset, leaves the sequence unchanged.
    const std::vector<TEffect*> effects = bodyDragged_;
    const bool moved = bodyMoved_ && (bodyUnits_ != 0 || bodyTracks_ != 0);
    const int64_t units = bodyUnits_;
    const int32_t tracks = bodyTracks_;
    bodyGrip_ = nullptr;
    bodyDragged_.clear();
    bodyMoved_ = false;
    box_->Redraw();
    UpdateStatus();
    if (!moved) return;
    // The dragged effects become selection_ so that MoveSelected moves exactly them, together with
    // Selected().
    selection_ = effects;
    MoveSelected(units, tracks);
}

void EditorWindow::SnapDraggedEdge() {
    TEffect* e = dragged_;
    const TimelineGrid grid = Grid();
    if (!e || Free() || !grid.Active()) return;
    // The grid line nearest the pointer (as it held the edge), not the edge
    // as the drag has moved it, so that snapping never runs ahead.
    const int32_t line = grid.Snap(std::max(0, Sequence()->PositionOfPixel(BoxX() - edgeGrab_)));
    // Mode 1 moves the start and mode 2 moves the end. Ends are inclusive, so dragging the end to
    // a line at 960 sets end 959. Each edge snaps only if it would not pass the other.
    if (e->dragMode == 1 && line <= e->end) e->start = line;
    if (e->dragMode == 2 && line - 1 >= e->start) e->end = line - 1;
    e->Fit();
}

void EditorWindow::SnapInserted(TEffect* e) {
    const TimelineGrid grid = Grid();
    if (!e || Free() || !grid.Active()) return;
    // From the grid line nearest the click, at least one step long.
    const int32_t start = grid.Snap(e->start + (e->end - e->start) / 2);
    const int32_t end = std::max(grid.Next(start), grid.Snap(e->end)) - 1;
    e->start = start;
    e->end = std::max(end, start);
    e->Fit();
}

void EditorWindow::BeginRubberBand(int x, int y) {
    banding_ = true;
    // The band starts as a zero-size rectangle at the press point.
    bandX0_ = bandX1_ = x;
    bandY0_ = bandY1_ = y;
}

void EditorWindow::EndRubberBand() {
    banding_ = false;
    TSequence* s = Sequence();
    const int left = std::min(bandX0_, bandX1_), right = std::max(bandX0_, bandX1_);
    const int top = std::min(bandY0_, bandY1_), bottom = std::max(bandY0_, bandY1_);
    const int32_t from = s->PositionOfPixel(left), to = s->PositionOfPixel(right);
    std::vector<TEffect*> found;
    // Holding Ctrl adds to the current selection. A track is searched when its row overlaps the
    // band vertically, and an effect is taken when its inclusive span overlaps from..to. The
    // result is put in sequence order before it is selected.
    if (Fl::event_state() & FL_CTRL) found = SelectedEffects();
    for (TTrack* t = s->firstTrack; t; t = t->next) {
        if (t->top + t->height <= top || t->top >= bottom) continue;
        for (TEffect* e = t->EffectBefore(from) ? t->EffectBefore(from) : t->firstEffect;
             e && e->start <= to; e = e->next)
            if (e->end >= from) found.push_back(e);
    }
    found = OrderedEffects(*s, found);
    SelectEffects(found);
    Note("Selected " + std::to_string(found.size()) +
         (found.size() == 1 ? " effect." : " effects."));
}

// ---- drawing

void EditorWindow::DrawGrid(int ox, int oy, int w, int h) {
    const TSequence* s = Sequence();
    const TimelineGrid beats(s->tempo, s->rate, GridDivision::Beat);
    if (!beats.Active()) return;
    const double pixelsPerBeat = beats.StepUnits() / std::max(s->zoom, 1);
    // With beats under 4 pixels apart, bar lines are drawn instead, and nothing at all if bars are
    // under 4 pixels apart too. Lines start at the left edge's snapped position, never below 0,
    // and lines that fall on a bar are drawn darker.
    if (pixelsPerBeat < 4 && pixelsPerBeat * s->tempo.beatsPerBar < 4) return;
    const TimelineGrid bars(s->tempo, s->rate, GridDivision::Bar);
    const TimelineGrid& lines = pixelsPerBeat >= 4 ? beats : bars;
    int32_t p = lines.Snap(std::max(0, s->PositionOfPixel(0)));
    const int32_t last = s->PositionOfPixel(w);
    // Bounded by the 4096 guard, and by the break when Next does not move forward.
    for (int guard = 0; p <= last && guard < 4096; ++guard) {
        const bool bar = bars.OnGrid(p);
        fl_color(bar ? fl_rgb_color(150, 152, 162) : fl_rgb_color(172, 174, 182));
        fl_yxline(ox + s->PixelOfPosition(p), oy, oy + h);
        const int32_t next = lines.Next(p);
        if (next <= p) break;
        p = next;
    }
}

void EditorWindow::DrawGestures(int ox, int oy, int, int) {
    const TSequence* s = Sequence();
    DrawTrackHeaders(ox, oy);
    // The dashed outlines show where each dragged effect would land. An effect whose target track
    // index is negative or past the last track gets no outline, and ClampToPosition brings the
    // shifted ends back into the position range.
    if (bodyGrip_ && bodyMoved_) {
        fl_color(fl_rgb_color(0, 120, 0));
        fl_line_style(FL_DASH, 2);
        for (TEffect* e : bodyDragged_) {
            const int32_t index = e->track->Index() + bodyTracks_;
            const TTrack* t = s->firstTrack;
            for (int32_t i = 0; t && i < index; ++i) t = t->next;
            if (index < 0 || !t) continue;
            const int64_t start = e->start + bodyUnits_, end = e->end + bodyUnits_;
            const int x0 = ox + s->PixelOfPosition(ClampToPosition(start));
            const int x1 = ox + s->PixelOfPosition(ClampToPosition(end));
            fl_rect(x0, oy + t->top + 2, std::max(x1 - x0 + 1, 3), t->height - 4);
        }
        fl_line_style(0);
    }
    if (banding_) {
        fl_color(fl_rgb_color(0, 90, 255));
        fl_line_style(FL_DOT, 1);
        fl_rect(ox + std::min(bandX0_, bandX1_), oy + std::min(bandY0_, bandY1_),
                std::abs(bandX1_ - bandX0_) + 1, std::abs(bandY1_ - bandY0_) + 1);
        fl_line_style(0);
    }
    // The loop's ends are marked by two 2-pixel columns over the full height of the timeline.
    if (Looping()) {
        fl_color(fl_rgb_color(255, 140, 0));
        fl_rectf(ox + s->PixelOfPosition(loopStart_), oy, 2, 6000);
        fl_rectf(ox + s->PixelOfPosition(loopEnd_), oy, 2, 6000);
    }
}

// ---- keys

bool EditorWindow::GestureKey(int key, int state) {
    // Returns whether the key was used; returning false lets the caller treat arrows as scrolling.
    const bool shift = (state & FL_SHIFT) != 0;
    switch (key) {
        case FL_Left:
        case FL_Right:
            // Arrows nudge the selection; with Shift (or nothing selected)
            // they scroll.
            if (shift || SelectedEffects().empty()) return false;
            NudgeSelected(key == FL_Left ? -1 : 1);
            return true;
        default:
            return false;
    }
}
