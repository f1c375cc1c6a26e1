#include "editor/sequence_snapshot.h"

#include <algorithm>
#include <cstring>

#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"

SequenceSnapshot TakeSnapshot(const TSequence& sequence) {
    SequenceSnapshot snapshot;
    snapshot.rate = sequence.rate;
    snapshot.trackCount = sequence.trackCount;
    int32_t trackIndex = 0;
    for (TTrack* t = sequence.firstTrack; t; t = t->next, ++trackIndex) {
        for (TEffect* e = t->firstEffect; e; e = e->next) {
            if (e == sequence.selectedEffect)
                snapshot.selected = static_cast<int32_t>(snapshot.effects.size());
            EffectSnapshot s;
            s.track = trackIndex;
            s.plugin = e->plugin;
            s.start = e->start;
            s.end = e->end;
            s.enabled = e->enabled;
            s.opacity = e->opacity;
            s.blendMode = e->blendMode;
            if (e->settings) {
                const int32_t size = e->plugin ? std::max(e->plugin->info.settingsSize, 8) : 8;
                const auto* bytes = reinterpret_cast<const uint8_t*>(e->settings);
                s.hasSettings = true;
                s.settings.assign(bytes, bytes + size);
            }
            snapshot.effects.push_back(std::move(s));
        }
    }
    return snapshot;
}

void ClearTracks(TSequence& sequence) {
    sequence.ShutDownEffects();
    sequence.selectedEffect = nullptr;
    while (TTrack* t = sequence.firstTrack) {
        sequence.firstTrack = t->next;
        delete t;
    }
}

void RestoreSnapshot(TSequence& sequence, const SequenceSnapshot& snapshot) {
    ClearTracks(sequence);
    sequence.rate = snapshot.rate;
    std::vector<TTrack*> tracks;
    while (sequence.trackCount < snapshot.trackCount) tracks.push_back(sequence.AppendTrack());
    for (size_t i = 0; i < snapshot.effects.size(); ++i) {
        const EffectSnapshot& s = snapshot.effects[i];
        if (s.track < 0 || s.track >= static_cast<int32_t>(tracks.size())) continue;
        TTrack* track = tracks[static_cast<size_t>(s.track)];
        auto* e = new TEffect(track);
        e->plugin = s.plugin;
        e->start = s.start;
        e->end = s.end;
        e->enabled = s.enabled;
        e->opacity = s.opacity;
        e->blendMode = s.blendMode;
        if (s.hasSettings) {
            e->settings = AllocateSettings(static_cast<int32_t>(s.settings.size()));
            std::memcpy(e->settings, s.settings.data(), s.settings.size());
            // As from a file: the instance initialises before its next frame.
            e->settings->changed = 1;
            e->settings->reserved = 0;
        }
        // Effects come in chain order: each goes behind the last one.
        TEffect* last = track->firstEffect;
        while (last && last->next) last = last->next;
        e->InsertAfter(last);
        e->Fit();
        if (static_cast<int32_t>(i) == snapshot.selected) sequence.selectedEffect = e;
    }
}
