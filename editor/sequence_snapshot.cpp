/*
 * Copies a sequence's tracks and effects into plain value snapshots, works out what changed
 * between two snapshots, and plays such a change forward or back onto a live sequence.
 * TakeSnapshot builds each effect's copy with SnapshotOf. Difference takes both snapshots by
 * value, moves their contents out, and keeps, per track, only the run left after trimming the
 * effects common to the start and end, compared with SameAs. ApplySequenceChange deletes that run,
 * rebuilds it through MakeEffect, and restores the track count, header texts, tempo, markers and
 * selection. The selection is held as a track index and effect index, not a pointer, because the
 * effect objects are replaced. Bytes gives an estimate of the memory a change holds.
 */
#include "editor/sequence_snapshot.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "editor/effect_editing.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"

namespace {

// The settings' leading words: the instance's changed flag and handle.
constexpr size_t kHostWords = 8;

}  // namespace

EffectSnapshot SnapshotOf(const TEffect& e) {
    EffectSnapshot s;
    s.plugin = e.plugin;
    s.start = e.start;
    s.end = e.end;
    s.enabled = e.enabled;
    s.opacity = e.opacity;
    s.blendMode = e.blendMode;
    s.comment = e.comment;
    if (e.settings) {
        // The copy takes the plugin's settings size but never fewer than 8 bytes, and takes 8
        // bytes when there is no plugin.
        const int32_t size = e.plugin ? std::max(e.plugin->info.settingsSize, 8) : 8;
        const auto* bytes = reinterpret_cast<const uint8_t*>(e.settings);
        s.hasSettings = true;
        s.settings.assign(bytes, bytes + size);
    }
    return s;
}

TEffect* MakeEffect(TTrack* track, const EffectSnapshot& s) {
    auto* e = new TEffect(track);
    e->plugin = s.plugin;
    e->start = s.start;
    e->end = s.end;
    e->enabled = s.enabled;
    e->opacity = s.opacity;
    e->blendMode = s.blendMode;
    e->comment = s.comment;
    if (s.hasSettings) {
        // The buffer takes the snapshot's size and its bytes verbatim; only the two header fields
        // are then overwritten.
        e->settings = AllocateSettings(static_cast<int32_t>(s.settings.size()));
        std::memcpy(e->settings, s.settings.data(), s.settings.size());
        // As from a file: the instance initialises before its next frame.
        e->settings->changed = 1;
        // The copied value of `reserved` is not carried over.
        e->settings->reserved = 0;
    }
    return e;
}

namespace {

// Calls the plugin's done on each effect whose instance was initialised and clears the flag, so
// the instance is finished before the track is deleted.
void ShutDownTrack(TTrack* track) {
    for (TEffect* e = track->firstEffect; e; e = e->next) {
        if (e->initialised && e->plugin && e->plugin->done) e->plugin->done(e->settings);
        e->initialised = 0;
    }
}

// The last track is unlinked from its predecessor, or the list is emptied when it was the only
// track; only then is it shut down and deleted.
void RemoveLastTrack(TSequence& sequence) {
    TTrack* last = sequence.LastTrack();
    if (!last) return;
    if (last->prev) {
        last->prev->next = nullptr;
    } else {
        sequence.firstTrack = nullptr;
    }
    ShutDownTrack(last);
    delete last;
}

// Walks the track list, then that track's effects. It returns null for a negative index or one
// past the end, which is how the -1 "no selection" becomes no selected effect.
TEffect* EffectAtPlace(TSequence& sequence, int32_t track, int32_t index) {
    if (track < 0 || index < 0) return nullptr;
    TTrack* t = sequence.firstTrack;
    for (int32_t i = 0; t && i < track; ++i) t = t->next;
    TEffect* e = t ? t->firstEffect : nullptr;
    for (int32_t i = 0; e && i < index; ++i) e = e->next;
    return e;
}

}  // namespace

// All plain fields must match. The settings are then compared only from byte 8 on, or not at all
// when shorter, so effects that differ only in those leading bytes count as the same. The sizes
// are checked equal first, so both ranges hold as many bytes.
bool EffectSnapshot::SameAs(const EffectSnapshot& o) const {
    if (plugin != o.plugin || start != o.start || end != o.end || enabled != o.enabled ||
        opacity != o.opacity || blendMode != o.blendMode || hasSettings != o.hasSettings ||
        settings.size() != o.settings.size() || comment != o.comment)
        return false;
    const size_t skip = std::min(settings.size(), kHostWords);
    return std::equal(settings.begin() + static_cast<std::ptrdiff_t>(skip), settings.end(),
                      o.settings.begin() + static_cast<std::ptrdiff_t>(skip));
}

// Uses capacities, so reserved but unused space is counted too.
size_t EffectSnapshot::Bytes() const {
    return sizeof(EffectSnapshot) + settings.capacity() + comment.capacity();
}

// The selected effect is recorded as its track's index and its position in that track's list at
// the moment the walk reaches it; if it is on no track, both stay -1.
SequenceSnapshot TakeSnapshot(const TSequence& sequence) {
    SequenceSnapshot snapshot;
    snapshot.rate = sequence.rate;
    snapshot.headerComment = sequence.headerComment;
    snapshot.rateComment = sequence.rateComment;
    snapshot.tempo = sequence.tempo;
    snapshot.markers = sequence.markers;
    snapshot.tracks.reserve(static_cast<size_t>(std::max(sequence.trackCount, 0)));
    int32_t trackIndex = 0;
    for (TTrack* t = sequence.firstTrack; t; t = t->next, ++trackIndex) {
        TrackSnapshot& track = snapshot.tracks.emplace_back();
        track.comment = t->comment;
        track.name = t->name;
        track.effects.reserve(static_cast<size_t>(std::max(t->effectCount, 0)));
        for (TEffect* e = t->firstEffect; e; e = e->next) {
            if (e == sequence.selectedEffect) {
                snapshot.selectedTrack = trackIndex;
                snapshot.selectedIndex = static_cast<int32_t>(track.effects.size());
            }
            track.effects.push_back(SnapshotOf(*e));
        }
    }
    return snapshot;
}

// The selection is not compared, so a change that only moves the selection counts as empty.
bool SequenceChange::Empty() const {
    return rateBefore == rateAfter && headerBefore == headerAfter &&
           rateCommentBefore == rateCommentAfter && tempoBefore == tempoAfter &&
           markersBefore == markersAfter && tracksBefore == tracksAfter && tracks.empty();
}

size_t SequenceChange::Bytes() const {
    size_t bytes = sizeof(SequenceChange) + headerBefore.capacity() + headerAfter.capacity() +
                   rateCommentBefore.capacity() + rateCommentAfter.capacity() +
                   tracks.capacity() * sizeof(TrackChange) +
                   (markersBefore.capacity() + markersAfter.capacity()) * sizeof(SequenceMarker);
    for (const TrackChange& t : tracks) {
        bytes += t.commentBefore.capacity() + t.commentAfter.capacity();
        for (const EffectSnapshot& e : t.before) bytes += e.Bytes();
        for (const EffectSnapshot& e : t.after) bytes += e.Bytes();
    }
    return bytes;
}

// Tracks are compared up to the larger count, and a track missing on one side is compared with the
// empty `none`. For effects A B C D before and A X D after, prefix is 1 and suffix is 1. The
// suffix is limited to what lies past the prefix on each side, so the two trims never overlap. The
// change then keeps first = 1, before = B C and after = X.
SequenceChange Difference(SequenceSnapshot before, SequenceSnapshot after) {
    SequenceChange change;
    change.rateBefore = before.rate;
    change.rateAfter = after.rate;
    change.headerBefore = std::move(before.headerComment);
    change.headerAfter = std::move(after.headerComment);
    change.rateCommentBefore = std::move(before.rateComment);
    change.rateCommentAfter = std::move(after.rateComment);
    change.tempoBefore = before.tempo;
    change.tempoAfter = after.tempo;
    change.markersBefore = std::move(before.markers);
    change.markersAfter = std::move(after.markers);
    change.tracksBefore = static_cast<int32_t>(before.tracks.size());
    change.tracksAfter = static_cast<int32_t>(after.tracks.size());
    change.selectedTrackBefore = before.selectedTrack;
    change.selectedIndexBefore = before.selectedIndex;
    change.selectedTrackAfter = after.selectedTrack;
    change.selectedIndexAfter = after.selectedIndex;
    const size_t count = std::max(before.tracks.size(), after.tracks.size());
    TrackSnapshot none;
    for (size_t i = 0; i < count; ++i) {
        TrackSnapshot& b = i < before.tracks.size() ? before.tracks[i] : none;
        TrackSnapshot& a = i < after.tracks.size() ? after.tracks[i] : none;
        const size_t nb = b.effects.size();
        const size_t na = a.effects.size();
        size_t prefix = 0;
        while (prefix < nb && prefix < na && b.effects[prefix].SameAs(a.effects[prefix])) ++prefix;
        size_t suffix = 0;
        while (suffix < nb - prefix && suffix < na - prefix &&
               b.effects[nb - 1 - suffix].SameAs(a.effects[na - 1 - suffix]))
            ++suffix;
        // A track with the same effects, comment and name gets no entry.
        if (prefix == nb && prefix == na && b.comment == a.comment && b.name == a.name) continue;
        TrackChange& t = change.tracks.emplace_back();
        t.track = static_cast<int32_t>(i);
        t.first = static_cast<int32_t>(prefix);
        t.before.assign(
            std::make_move_iterator(b.effects.begin() + static_cast<std::ptrdiff_t>(prefix)),
            std::make_move_iterator(b.effects.end() - static_cast<std::ptrdiff_t>(suffix)));
        t.after.assign(
            std::make_move_iterator(a.effects.begin() + static_cast<std::ptrdiff_t>(prefix)),
            std::make_move_iterator(a.effects.end() - static_cast<std::ptrdiff_t>(suffix)));
        t.commentBefore = b.comment;
        t.commentAfter = a.comment;
        t.nameBefore = b.name;
        t.nameAfter = a.name;
    }
    return change;
}

void ApplySequenceChange(TSequence& sequence, const SequenceChange& change, bool forward) {
    const int32_t target = forward ? change.tracksAfter : change.tracksBefore;
    // Cleared first because the effects it might point at can be deleted below.
    sequence.selectedEffect = nullptr;
    while (sequence.trackCount < target) sequence.AppendTrack();
    std::vector<TTrack*> tracks;
    for (TTrack* t = sequence.firstTrack; t; t = t->next) tracks.push_back(t);
    for (const TrackChange& c : change.tracks) {
        // Entries naming a track the sequence does not have are skipped.
        if (c.track < 0 || static_cast<size_t>(c.track) >= tracks.size()) continue;
        TTrack* track = tracks[static_cast<size_t>(c.track)];
        const std::vector<EffectSnapshot>& from = forward ? c.before : c.after;
        const std::vector<EffectSnapshot>& to = forward ? c.after : c.before;
        TEffect* before = nullptr;
        TEffect* e = track->firstEffect;
        // Walks to the run's start, keeping its predecessor as the place to insert after.
        for (int32_t i = 0; e && i < c.first; ++i) {
            before = e;
            e = e->next;
        }
        // Deletes as many effects as the old run held, stopping early if the list ends; `e` is
        // left on the first effect after the run.
        for (size_t i = 0; i < from.size() && e; ++i) {
            TEffect* following = e->next;
            DeleteEffect(e);
            e = following;
        }
        TEffect* last = before;
        // The new run is inserted in order, starting after `before`, which is null when the run
        // opens the track.
        for (const EffectSnapshot& s : to) {
            TEffect* made = MakeEffect(track, s);
            made->InsertAfter(last);
            last = made;
        }
        // Fit runs only on the effects just made: from the one after `before` up to `e`, the first
        // effect kept after the run.
        for (TEffect* f = before ? before->next : track->firstEffect; f && f != e; f = f->next)
            f->Fit();
        track->comment = forward ? c.commentAfter : c.commentBefore;
        track->name = forward ? c.nameAfter : c.nameBefore;
    }
    while (sequence.trackCount > target && sequence.trackCount > 0) RemoveLastTrack(sequence);
    sequence.rate = forward ? change.rateAfter : change.rateBefore;
    sequence.headerComment = forward ? change.headerAfter : change.headerBefore;
    sequence.rateComment = forward ? change.rateCommentAfter : change.rateCommentBefore;
    sequence.tempo = forward ? change.tempoAfter : change.tempoBefore;
    sequence.markers = forward ? change.markersAfter : change.markersBefore;
    // The selection is looked up again by place; it is null when that place holds no effect.
    sequence.selectedEffect =
        forward ? EffectAtPlace(sequence, change.selectedTrackAfter, change.selectedIndexAfter)
                : EffectAtPlace(sequence, change.selectedTrackBefore, change.selectedIndexBefore);
}

// Plugin instances are finished first, then tracks are unlinked and deleted from the head. The
// selection is cleared so it cannot point into deleted effects.
void ClearTracks(TSequence& sequence) {
    sequence.ShutDownEffects();
    sequence.selectedEffect = nullptr;
    while (TTrack* t = sequence.firstTrack) {
        sequence.firstTrack = t->next;
        delete t;
    }
}
