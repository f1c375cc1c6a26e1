#include "player/sequence/effects_ahead.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "player/plugin_host/plugin.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"

namespace {

bool Ready(const TEffect* e) {
    return e->initialised && !e->needsInit && !(e->settings && e->settings->changed);
}

// The first instance that RenderAt(at) would prepare and that is not ready.
TEffect* DueAt(TSequence* sequence, int32_t at) {
    for (TTrack* track = sequence->firstTrack; track; track = track->next) {
        TEffect* e = track->EffectAt(at);
        if (!IsActive(e)) continue;
        if (e->plugin->IsFader()) {
            for (TEffect* neighbour : {e->prev, e->next})
                if (IsActive(neighbour) && !Ready(neighbour)) return neighbour;
        }
        if (!Ready(e)) return e;
    }
    return nullptr;
}

}  // namespace

TEffect* EffectsAhead::NextDue(int32_t position, int32_t horizon) const {
    TSequence* sequence = player_ ? player_->sequence : nullptr;
    if (!sequence || horizon <= 0 || position == INT32_MAX) return nullptr;
    const int64_t last = std::min<int64_t>(int64_t{position} + horizon, INT32_MAX);
    // What a frame renders changes only where an effect starts: the next
    // position and every start up to the horizon are all there is to look at.
    std::vector<int32_t> at = {position + 1};
    for (TTrack* track = sequence->firstTrack; track; track = track->next)
        for (TEffect* e = track->firstEffect; e && e->start <= last; e = e->next)
            if (e->start > position + 1) at.push_back(e->start);
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    for (const int32_t p : at)
        if (TEffect* due = DueAt(sequence, p)) return due;
    return nullptr;
}

bool EffectsAhead::PrepareNext(int32_t position, int32_t horizon) {
    TEffect* due = NextDue(position, horizon);
    if (!due) return false;
    player_->PrepareEffect(due);
    return true;
}

int32_t EffectsAhead::SecondOf(float rate) {
    const double units = static_cast<double>(rate) * 1000;
    if (!(units > 0)) return 0;
    return static_cast<int32_t>(std::min(units, static_cast<double>(1 << 24)));
}
