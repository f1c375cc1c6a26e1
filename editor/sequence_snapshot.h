// A copy of a sequence's timeline (tracks, effects, their settings bytes and
// the selection) that can be put back into the same sequence: the editor's
// undo and redo.
#pragma once

#include <cstdint>
#include <vector>

class TPlugin;
class TSequence;

struct EffectSnapshot {
    int32_t track = 0;  // place of the track, from 0
    TPlugin* plugin = nullptr;
    int32_t start = 0;
    int32_t end = 0;
    int32_t enabled = 1;
    int32_t opacity = 255;
    int32_t blendMode = 0;
    bool hasSettings = false;
    std::vector<uint8_t> settings;
};

struct SequenceSnapshot {
    float rate = 0.0625f;
    int32_t trackCount = 0;
    std::vector<EffectSnapshot> effects;  // track by track, in chain order
    int32_t selected = -1;                // index into effects, -1 for none
};

SequenceSnapshot TakeSnapshot(const TSequence& sequence);
// Replaces the sequence's tracks and effects by the snapshot's (plug-in
// instances are shut down first; each restored effect initialises before it
// is next drawn). Zoom, scroll, the visuals' box and the block file stay.
void RestoreSnapshot(TSequence& sequence, const SequenceSnapshot& snapshot);
// Deletes every track (and effect) of the sequence after shutting them down.
void ClearTracks(TSequence& sequence);
