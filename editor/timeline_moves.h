// What the editor does to several effects at once: move them along time and
// across tracks, copy them to a clipboard and paste them elsewhere, delete
// them and duplicate them to the next free place on a grid. A move or paste
// that does not fit (below position 0, past the last track, or over an
// effect that stays) changes nothing and says why. Toolkit-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/sequence_snapshot.h"

class TEffect;
class TSequence;
class TimelineGrid;

// The effects of a selection in timeline order (by track, then start),
// without repeats or effects no longer in the sequence.
std::vector<TEffect*> OrderedEffects(const TSequence& sequence,
                                     const std::vector<TEffect*>& effects);

// Moves the effects by units of time and by tracks (down the list when
// positive), all or none. False with the reason in *why.
bool MoveEffects(TSequence& sequence, const std::vector<TEffect*>& effects, int64_t units,
                 int32_t tracks, std::string* why);

// Effects copied: their snapshots with the track index of each and the
// positions relative to the earliest start.
struct EffectClipboard {
    struct Item {
        int32_t track = 0;
        EffectSnapshot effect;  // start and end relative to the earliest start
    };
    std::vector<Item> items;
    bool Empty() const { return items.empty(); }
    // From the earliest start to the latest end, in units.
    int64_t Length() const;
};

EffectClipboard CopyEffects(const TSequence& sequence, const std::vector<TEffect*>& effects);
// Puts copies on their own tracks with the earliest start at position; the
// new effects, or none (with *why) when they do not fit.
std::vector<TEffect*> PasteEffects(TSequence& sequence, const EffectClipboard& clipboard,
                                   int32_t position, std::string* why);
// Whether the clipboard fits at position; when not, *blockedUntil is the
// end of an effect in the way (or -1 when nothing later can fit).
bool PasteFits(const TSequence& sequence, const EffectClipboard& clipboard, int32_t position,
               std::string* why, int64_t* blockedUntil = nullptr);
// Shuts the instances down and removes the effects.
void DeleteEffects(TSequence& sequence, const std::vector<TEffect*>& effects);
// Copies of the effects at the first grid line after them where they fit
// (the first free position without a grid); empty with *why when none.
std::vector<TEffect*> DuplicateEffects(TSequence& sequence, const std::vector<TEffect*>& effects,
                                       const TimelineGrid& grid, std::string* why);
