// A copy of a sequence's timeline (tracks, effects, their settings bytes,
// comments and the selection), and what one change did to it: for each track
// it touched, only the run of effects that differs. The editor's undo and redo
// keep changes, not copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "player/sequence/sequence.h"

class TEffect;
class TPlugin;
class TTrack;
class TSequence;

struct EffectSnapshot {
    TPlugin* plugin = nullptr;
    int32_t start = 0;
    int32_t end = 0;
    int32_t enabled = 1;
    int32_t opacity = 255;
    int32_t blendMode = 0;
    bool hasSettings = false;
    std::vector<uint8_t> settings;
    std::string comment;

    // Equal as the document sees it: the settings' two leading words are the
    // host's run-time state.
    bool SameAs(const EffectSnapshot& other) const;
    size_t Bytes() const;
};

struct TrackSnapshot {
    std::string comment;
    std::string name;
    std::vector<EffectSnapshot> effects;  // in chain order
};

struct SequenceSnapshot {
    float rate = 0.0625f;
    std::string headerComment;
    std::string rateComment;
    SequenceTempo tempo;
    std::vector<SequenceMarker> markers;
    std::vector<TrackSnapshot> tracks;
    int32_t selectedTrack = -1;  // place of the selected effect, -1 for none
    int32_t selectedIndex = -1;
};

SequenceSnapshot TakeSnapshot(const TSequence& sequence);
EffectSnapshot SnapshotOf(const TEffect& effect);
// A new effect on the track (not yet linked) from a snapshot; its instance
// initialises before its first frame.
TEffect* MakeEffect(TTrack* track, const EffectSnapshot& snapshot);

// One change: per track it touched, the effects from `first` on that it
// replaced (before) and put there (after).
struct TrackChange {
    int32_t track = 0;
    int32_t first = 0;
    std::vector<EffectSnapshot> before;
    std::vector<EffectSnapshot> after;
    std::string commentBefore;
    std::string commentAfter;
    std::string nameBefore;
    std::string nameAfter;
};

struct SequenceChange {
    float rateBefore = 0, rateAfter = 0;
    std::string headerBefore, headerAfter;
    std::string rateCommentBefore, rateCommentAfter;
    SequenceTempo tempoBefore, tempoAfter;
    std::vector<SequenceMarker> markersBefore, markersAfter;
    int32_t tracksBefore = 0, tracksAfter = 0;
    std::vector<TrackChange> tracks;
    int32_t selectedTrackBefore = -1, selectedIndexBefore = -1;
    int32_t selectedTrackAfter = -1, selectedIndexAfter = -1;

    bool Empty() const;
    // Memory the change holds.
    size_t Bytes() const;
};

// What turned before into after.
SequenceChange Difference(SequenceSnapshot before, SequenceSnapshot after);
// Puts the state after the change (forward) or before it into the sequence.
// Effects the change did not touch keep their objects and plug-in instances;
// the ones it puts back initialise before they are next drawn.
void ApplySequenceChange(TSequence& sequence, const SequenceChange& change, bool forward);
// Deletes every track (and effect) of the sequence after shutting them down.
void ClearTracks(TSequence& sequence);
