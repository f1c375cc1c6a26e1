/*
 * Edits several effects of a sequence at once by walking its linked list of tracks and each
 * track's list of effects. Every operation first orders the selection with OrderedEffects and
 * checks each target span with Free before changing anything, so a move or paste happens whole or
 * not at all. Copies keep each effect's track index and a start relative to the earliest start.
 * DuplicateEffects repeats the paste check forward until a span fits.
 */
#include "editor/timeline_moves.h"

#include <algorithm>
#include <limits>
#include <set>

#include "editor/effect_editing.h"
#include "editor/timeline_grid.h"
#include "player/sequence/sequence.h"

namespace {

// The last position as int64, so a start or end plus an offset can be compared without int32
// overflow.
constexpr int64_t kLastPosition = std::numeric_limits<int32_t>::max();

std::vector<TTrack*> Tracks(const TSequence& sequence) {
    std::vector<TTrack*> tracks;
    for (TTrack* t = sequence.firstTrack; t; t = t->next) tracks.push_back(t);
    return tracks;
}

std::string Range(int64_t start, int64_t end) {
    return std::to_string(start) + " to " + std::to_string(end);
}

// Whether [start, end] on track is free of every effect not in moving; when
// not, the reason and the end of the effect in the way.
bool Free(const TTrack* track, int64_t start, int64_t end, const std::set<TEffect*>& moving,
          int32_t trackNumber, std::string* why, int64_t* blockedUntil) {
    if (start < 0) {
        *why = "it would start before position 0";
        if (blockedUntil) *blockedUntil = -1;
        return false;
    }
    if (end > kLastPosition) {
        *why = "it would end past the last position";
        if (blockedUntil) *blockedUntil = -1;
        return false;
    }
    // The walk stops at the first effect starting after end, which relies on each track's effects
    // being in start order. An effect ending exactly at start still blocks. Effects in moving are
    // skipped, so a move may overlap its own old place.
    for (TEffect* e = track->firstEffect; e && e->start <= end; e = e->next) {
        if (moving.count(e) || e->end < start) continue;
        *why = "positions " + Range(start, end) + " on track " + std::to_string(trackNumber) +
               " overlap an effect at " + Range(e->start, e->end);
        if (blockedUntil) *blockedUntil = e->end;
        return false;
    }
    return true;
}

}  // namespace

std::vector<TEffect*> OrderedEffects(const TSequence& sequence,
                                     const std::vector<TEffect*>& effects) {
    const std::set<TEffect*> wanted(effects.begin(), effects.end());
    std::vector<TEffect*> ordered;
    // Stops once as many effects are found as distinct pointers were asked for. Pointers not on
    // any track are dropped, and repeats collapse in the set.
    for (TTrack* t = sequence.firstTrack; t && ordered.size() < wanted.size(); t = t->next)
        for (TEffect* e = t->firstEffect; e; e = e->next)
            if (wanted.count(e)) ordered.push_back(e);
    return ordered;
}

bool MoveEffects(TSequence& sequence, const std::vector<TEffect*>& effects, int64_t units,
                 int32_t tracks, std::string* why) {
    const std::vector<TEffect*> moving = OrderedEffects(sequence, effects);
    if (moving.empty()) {
        *why = "nothing is selected";
        return false;
    }
    const std::vector<TTrack*> list = Tracks(sequence);
    const std::set<TEffect*> set(moving.begin(), moving.end());
    std::vector<TTrack*> targets;
    for (TEffect* e : moving) {
        // For example, an effect on the second track (index 1) moved by -2 tracks gets to = -1 and
        // fails with "there is no track 0".
        const int64_t to = int64_t{e->track->Index()} + tracks;
        if (to < 0 || to >= static_cast<int64_t>(list.size())) {
            *why = "there is no track " + std::to_string(to + 1);
            return false;
        }
        TTrack* target = list[static_cast<size_t>(to)];
        if (!Free(target, int64_t{e->start} + units, int64_t{e->end} + units, set,
                  static_cast<int32_t>(to + 1), why, nullptr))
            return false;
        targets.push_back(target);
    }
    if (units == 0 && tracks == 0) return true;
    // Every target has been checked above, so a zero move returned without detaching. All effects
    // are detached before any is re-attached, and Fit runs only once all are placed.
    for (TEffect* e : moving) e->Detach();
    for (size_t i = 0; i < moving.size(); ++i) {
        TEffect* e = moving[i];
        // Free has shown both new ends lie in 0..kLastPosition, so these int32 casts keep the
        // values.
        e->start = static_cast<int32_t>(e->start + units);
        e->end = static_cast<int32_t>(e->end + units);
        e->AttachTo(targets[i]);
    }
    for (TEffect* e : moving) e->Fit();
    return true;
}

int64_t EffectClipboard::Length() const {
    int64_t end = 0;
    for (const Item& item : items) end = std::max<int64_t>(end, item.effect.end);
    return end;
}

EffectClipboard CopyEffects(const TSequence& sequence, const std::vector<TEffect*>& effects) {
    EffectClipboard clipboard;
    const std::vector<TEffect*> ordered = OrderedEffects(sequence, effects);
    if (ordered.empty()) return clipboard;
    int32_t earliest = std::numeric_limits<int32_t>::max();
    for (TEffect* e : ordered) earliest = std::min(earliest, e->start);
    for (TEffect* e : ordered) {
        EffectClipboard::Item& item = clipboard.items.emplace_back();
        item.track = e->track->Index();
        item.effect = SnapshotOf(*e);
        // Starts at 100 and 150 are stored as 0 and 50. The comment is not carried into copies.
        item.effect.start -= earliest;
        item.effect.end -= earliest;
        item.effect.comment.clear();
    }
    return clipboard;
}

bool PasteFits(const TSequence& sequence, const EffectClipboard& clipboard, int32_t position,
               std::string* why, int64_t* blockedUntil) {
    if (clipboard.Empty()) {
        *why = "nothing has been copied";
        if (blockedUntil) *blockedUntil = -1;
        return false;
    }
    const std::vector<TTrack*> list = Tracks(sequence);
    for (const EffectClipboard::Item& item : clipboard.items) {
        if (item.track < 0 || static_cast<size_t>(item.track) >= list.size()) {
            *why = "there is no track " + std::to_string(int64_t{item.track} + 1);
            if (blockedUntil) *blockedUntil = -1;
            return false;
        }
        // An empty moving set, so every effect already on the track counts as in the way.
        if (!Free(list[static_cast<size_t>(item.track)], int64_t{position} + item.effect.start,
                  int64_t{position} + item.effect.end, {}, item.track + 1, why, blockedUntil))
            return false;
    }
    return true;
}

std::vector<TEffect*> PasteEffects(TSequence& sequence, const EffectClipboard& clipboard,
                                   int32_t position, std::string* why) {
    std::vector<TEffect*> made;
    if (!PasteFits(sequence, clipboard, position, why)) return made;
    const std::vector<TTrack*> list = Tracks(sequence);
    for (const EffectClipboard::Item& item : clipboard.items) {
        EffectSnapshot snapshot = item.effect;
        snapshot.start = static_cast<int32_t>(int64_t{position} + snapshot.start);
        snapshot.end = static_cast<int32_t>(int64_t{position} + snapshot.end);
        TTrack* track = list[static_cast<size_t>(item.track)];
        TEffect* e = MakeEffect(track, snapshot);
        // Inserting after the effect before the start keeps the track in start order, which Free
        // relies on. The cached hint and tail are then cleared.
        e->InsertAfter(track->EffectBefore(e->start));
        track->hint = track->tail = nullptr;
        e->Fit();
        made.push_back(e);
    }
    return made;
}

void DeleteEffects(TSequence& sequence, const std::vector<TEffect*>& effects) {
    for (TEffect* e : OrderedEffects(sequence, effects)) {
        // Cleared before deletion so the sequence is not left pointing at a removed effect.
        if (sequence.selectedEffect == e) sequence.selectedEffect = nullptr;
        DeleteEffect(e);
    }
}

std::vector<TEffect*> DuplicateEffects(TSequence& sequence, const std::vector<TEffect*>& effects,
                                       const TimelineGrid& grid, std::string* why) {
    const EffectClipboard clipboard = CopyEffects(sequence, effects);
    if (clipboard.Empty()) {
        *why = "nothing is selected";
        return {};
    }
    int64_t latest = 0;
    for (TEffect* e : OrderedEffects(sequence, effects)) latest = std::max<int64_t>(latest, e->end);
    // From just behind the originals, on to the first place that fits.
    int64_t from = latest + 1;
    // Each try puts the earliest start at from, moved to the next grid line when a grid is on.
    // Copies go back on the tracks they were copied from.
    while (from + clipboard.Length() <= kLastPosition) {
        auto at = static_cast<int32_t>(from);
        if (grid.Active() && !grid.OnGrid(at)) at = grid.Next(at);
        int64_t blockedUntil = -1;
        if (PasteFits(sequence, clipboard, at, why, &blockedUntil))
            return PasteEffects(sequence, clipboard, at, why);
        // A -1 means a missing track or a span past the last position, with no effect to step
        // past. Otherwise from jumps ahead: with Length 50, a blocker ending at 300 and the last
        // try at 200, the next try is max(251, 201) = 251.
        if (blockedUntil < 0) break;
        from = std::max<int64_t>(blockedUntil + 1 - clipboard.Length(), int64_t{at} + 1);
    }
    *why = "there is no free place for a copy behind the selection";
    return {};
}
