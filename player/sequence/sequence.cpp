/*
 * Implements the timeline model: a sequence owns a doubly linked list of tracks, and each track
 * owns a doubly linked chain of effects sorted by start. Constructors and destructors keep
 * trackCount and effectCount in step. An effect's destructor also clears any hint, tail or
 * releasedBefore of its track that points at it. Lookups walk from those cached pointers, and
 * plug-in instances are ended through done, with initialised and needsInit recording whether an
 * effect must be set up again.
 */
#include "player/sequence/sequence.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/ui/message_box.h"
#include "player/plugin_host/plugin.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/block_file.h"

PluginSettings* AllocateSettings(int32_t size) {
    // Sizes under 8 become 8, so the two leading words always exist; calloc zero-fills the block
    // and returns null on failure.
    const size_t bytes = static_cast<size_t>(size < 8 ? 8 : size);
    return static_cast<PluginSettings*>(std::calloc(1, bytes));
}

void FreeSettings(PluginSettings* settings) {
    std::free(settings);
}

int32_t ClampToPosition(int64_t value) {
    // E.g. 3000000000 becomes 2147483647, and -3000000000 becomes -2147483648.
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// ---- TSequence

TSequence::TSequence() = default;

TSequence::~TSequence() {
    delete blockFile;
    blockFile = nullptr;
    TTrack* track = firstTrack;
    while (track) {
        TTrack* following = track->next;
        delete track;
        track = following;
    }
    firstTrack = nullptr;
}

int32_t TSequence::StartPosition() const {
    // A track start of -1 (an empty track) is skipped; if no track lowers the initial value, the
    // result is -1.
    int32_t start = 0x0FFFFFFF;
    for (TTrack* t = firstTrack; t; t = t->next) {
        const int32_t first = t->FirstStart();
        if (first != -1 && first < start) start = first;
    }
    return start == 0x0FFFFFFF ? -1 : start;
}

int32_t TSequence::EndPosition() const {
    int32_t end = -1;
    for (TTrack* t = firstTrack; t; t = t->next) {
        const int32_t last = t->LastEnd();
        if (last > end) end = last;
    }
    return end;
}

TTrack* TSequence::LastTrack() const {
    TTrack* t = firstTrack;
    while (t && t->next) t = t->next;
    return t;
}

TTrack* TSequence::TrackAtStoredIndex(int32_t n) const {
    TTrack* t = firstTrack;
    // Steps n + 1 times, so a stored index of -1 (or lower) gives the first track and 0 gives the
    // second; the 64-bit counter keeps n + 1 from overflowing.
    for (int64_t step = 0; step < int64_t{n} + 1 && t; ++step) t = t->next;
    return t;
}

TTrack* TSequence::TrackAtY(int32_t y) const {
    for (TTrack* t = firstTrack; t; t = t->next)
        if (t->top <= y && y < t->top + t->height) return t;
    return nullptr;
}

TTrack* TSequence::AppendTrack() {
    TTrack* track = new TTrack(this);
    if (!firstTrack) {
        firstTrack = track;
        track->Relayout();
    } else {
        track->InsertAfter(LastTrack());
    }
    return track;
}

void TSequence::ShutDownEffects() {
    for (TTrack* t = firstTrack; t; t = t->next) {
        for (TEffect* e = t->firstEffect; e; e = e->next) {
            if (e->initialised && e->plugin && e->plugin->done) e->plugin->done(e->settings);
            // Every effect, initialised or not, ends marked for initialisation, and its changed
            // flag is cleared.
            e->initialised = 0;
            e->needsInit = 1;
            if (e->settings) e->settings->changed = 0;
        }
    }
}

void TSequence::ReleasePassedEffects(int32_t position) {
    for (TTrack* t = firstTrack; t; t = t->next) {
        TEffect* current = t->EffectAt(position);
        if (!current || !current->prev) continue;
        // The current effect and the one before it stay; the walk starts two back. E.g. with chain
        // A B C and the position in C, from is A, so A and earlier effects are released.
        TEffect* from = current->prev->prev;
        // Effects before the mark were released by an earlier call and no
        // frame has shown them since (a frame before the mark moves it back).
        for (TEffect* e = from; e; e = e->prev) {
            // The mark itself is released if needed; everything before it was handled by an
            // earlier call.
            if (e == t->releasedBefore) {
                if (e->initialised) {
                    if (e->plugin && e->plugin->done) e->plugin->done(e->settings);
                    e->initialised = 0;
                    e->needsInit = 1;
                }
                break;
            }
            if (!e->initialised) continue;
            if (e->plugin && e->plugin->done) e->plugin->done(e->settings);
            e->initialised = 0;
            e->needsInit = 1;
        }
        // from is null when current has a single predecessor, and that clears the mark.
        t->releasedBefore = from;
    }
}

// ---- TTrack

TTrack::TTrack(TSequence* owner) : sequence(owner) {
    if (sequence) ++sequence->trackCount;
    CreateVisual();
}

TTrack::~TTrack() {
    if (sequence) --sequence->trackCount;
    DeleteVisual();
    TEffect* e = firstEffect;
    firstEffect = nullptr;
    while (e) {
        TEffect* following = e->next;
        delete e;
        e = following;
    }
}

void TTrack::InsertAfter(TTrack* after) {
    if (!after) {
        ShowNotice("Track insert after needs successor!");
        return;
    }
    prev = after;
    next = after->next;
    if (next) next->prev = this;
    after->next = this;
    Relayout();
}

void TTrack::Relayout() {
    for (TTrack* t = this; t; t = t->next) {
        // E.g. heights 64 and 40 give tops 0, 64 and 104.
        t->top = t->prev ? t->prev->top + t->prev->height : 0;
        t->PlaceVisual();
    }
}

int32_t TTrack::Index() const {
    int32_t index = 0;
    for (TTrack* t = prev; t; t = t->prev) ++index;
    return index;
}

int32_t TTrack::FirstStart() const {
    return firstEffect ? firstEffect->start : -1;
}

int32_t TTrack::LastEnd() const {
    // From the last effect found on, not from the head.
    TEffect* e = tail && tail->track == this ? tail : firstEffect;
    if (!e) return -1;
    while (e->next) e = e->next;
    // tail is refreshed on each call; the cached one is used only while it belongs to this track,
    // and the walk also covers effects appended after it.
    tail = e;
    return e->end;
}

TEffect* TTrack::LastStartingBy(int32_t position) const {
    TEffect* e = hint && hint->track == this ? hint : firstEffect;
    if (!e) return nullptr;
    // Walks forward while the next start is still <= position, otherwise back while start >
    // position. E.g. with starts 0, 100 and 200, position 150 gives the effect at 100; a position
    // before the first start gives null.
    if (e->start <= position) {
        while (e->next && e->next->start <= position) e = e->next;
    } else {
        while (e && e->start > position) e = e->prev;
    }
    if (e) hint = e;
    return e;
}

TEffect* TTrack::EffectAt(int32_t position) const {
    TEffect* e = LastStartingBy(position);
    // end is inclusive: an effect 100..200 covers position 200.
    return e && position <= e->end ? e : nullptr;
}

TEffect* TTrack::EffectBefore(int32_t position) const {
    return LastStartingBy(position);
}

// ---- TEffect

TEffect::TEffect(TTrack* owner) : track(owner) {
    if (track) ++track->effectCount;
    CreateVisual();
}

TEffect::~TEffect() {
    if (track) {
        --track->effectCount;
        if (track->hint == this) track->hint = nullptr;
        if (track->tail == this) track->tail = nullptr;
        if (track->releasedBefore == this) track->releasedBefore = nullptr;
    }
    DeleteVisual();
    FreeSettings(settings);
    settings = nullptr;
}

void TEffect::InsertAfter(TEffect* after) {
    if (after) {
        prev = after;
        next = after->next;
        if (next) next->prev = this;
        after->next = this;
        return;
    }
    if (!track) {
        ShowNotice("Effect has no parent (InsertAfter)");
        return;
    }
    prev = nullptr;
    next = track->firstEffect;
    if (next) next->prev = this;
    track->firstEffect = this;
}

void TEffect::Remove() {
    if (prev) prev->next = next;
    if (next) next->prev = prev;
    if (track && track->firstEffect == this) track->firstEffect = next;
    prev = next = nullptr;
    // The object is gone after this; its destructor adjusts the track's count and cached pointers.
    delete this;
}

void TEffect::Detach() {
    if (!track) return;
    if (prev) prev->next = next;
    if (next) next->prev = prev;
    if (track->firstEffect == this) track->firstEffect = next;
    prev = next = nullptr;
    --track->effectCount;
    // The cached pointers may refer to the changed chain, so all three are cleared.
    track->hint = track->tail = nullptr;
    track->releasedBefore = nullptr;
    track = nullptr;
}

void TEffect::AttachTo(TTrack* owner) {
    if (!owner || track) return;
    track = owner;
    ++track->effectCount;
    track->hint = track->tail = nullptr;
    track->releasedBefore = nullptr;
    InsertAfter(track->EffectBefore(start));
}

// E.g. a prev ending at 199 with start 150 moves start to 200; start is then raised to at least 0,
// and Fit may leave start after end.
void TEffect::Fit() {
    // In 64 bits: an end at the limit of the range leaves no room after it,
    // and the start stays at the limit.
    if (prev && prev->end >= start) start = ClampToPosition(int64_t{prev->end} + 1);
    if (start < 0) start = 0;
    // E.g. a next starting at 300 with end 350 makes end 299.
    if (next && next->start <= end) end = ClampToPosition(int64_t{next->start} - 1);
    PlaceVisual();
}

void TEffect::BindPlugin(TPluginManager* manager, int32_t index) {
    // The old settings go first, so a null manager or an unknown index leaves the effect with
    // neither plug-in nor settings.
    FreeSettings(settings);
    settings = nullptr;
    plugin = manager ? manager->At(index) : nullptr;
    if (!plugin) return;
    settings = AllocateSettings(plugin->info.settingsSize);
    if (settings && plugin->newdata) plugin->newdata(settings);
}

bool TEffect::IsFader() const {
    return plugin && plugin->IsFader();
}

int32_t TEffect::SpanStart() const {
    return prev && prev->IsFader() ? prev->start : start;
}

int32_t TEffect::SpanLength() const {
    int64_t length = int64_t{end} - start;
    // Each fader neighbour adds its own end - start. E.g. 100..200 after a fader 50..90 gives 100
    // + 40 = 140.
    if (prev && prev->IsFader()) length += int64_t{prev->end} - prev->start;
    if (next && next->IsFader()) length += int64_t{next->end} - next->start;
    return ClampToPosition(length);
}

int32_t TEffect::GapLength() const {
    return next ? ClampToPosition(int64_t{end} - start) : 65535;
}
