/*
 * Composes a frame track by track on four same-size surfaces. Each active non-fader effect renders
 * into layer, which is blended onto frame. A fader gets its two sources built in faderSourceA and
 * faderSourceB and renders straight into frame. PrepareEffect runs before every render, so an
 * instance is initialised on first use, or re-initialised after its settings changed. In a result,
 * word[5] is 1 when nothing was rendered and 0 otherwise.
 */
#include "player/sequence/player.h"

#include <cstring>

#include "blend.h"
#include "frame/frame_facts.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/block_file.h"
#include "player/sequence/sequence.h"

namespace {

// These are the fields common to init and every render: the size and the frame format code.
RenderParams BaseParams(int32_t width, int32_t height) {
    RenderParams params{};
    params.width = width;
    params.height = height;
    params.format = kFrameFormatCode;
    return params;
}

}  // namespace

bool IsActive(const TEffect* effect) {
    return effect && effect->plugin && effect->plugin->Usable() && effect->enabled &&
           !(effect->track && effect->track->silenced);
}

TPlayer::~TPlayer() {
    delete faderSourceA;
    delete faderSourceB;
    delete frame;
    delete layer;
}

bool TPlayer::CreateSurfaces(int32_t surfaceWidth, int32_t surfaceHeight) {
    width = surfaceWidth;
    height = surfaceHeight;
    // Each surface is replaced rather than resized, so all four end at the new size; the result is
    // false if any of them got no pixels.
    for (TDib** dib : {&faderSourceA, &faderSourceB, &frame, &layer}) {
        delete *dib;
        *dib = new TDib(width, height);
    }
    return faderSourceA->pixels && faderSourceB->pixels && frame->pixels && layer->pixels;
}

void TPlayer::PrepareEffect(TEffect* effect) {
    if (!IsActive(effect)) return;
    SetCurrentPictureSource(
        effect->track && effect->track->sequence ? effect->track->sequence->blockFile : nullptr);
    // A settings change forces one re-initialisation and is consumed here.
    if (effect->settings && effect->settings->changed) {
        effect->needsInit = 1;
        effect->settings->changed = 0;
    }
    if (!effect->needsInit) return;
    TPlugin* plugin = effect->plugin;
    // An instance initialised before is shut down with done before init runs again.
    if (effect->initialised) plugin->done(effect->settings);
    plugin->init(effect->settings, BaseParams(width, height));
    effect->initialised = 1;
    effect->needsInit = 0;
}

RenderResult TPlayer::RenderEffect(TDib* target, TEffect* effect, int32_t position) {
    PrepareEffect(effect);
    RenderResult result{};
    result.word[5] = 1;
    // An unusable plug-in still leaves a defined layer: all zero, with word[5] = 1.
    if (!effect || !effect->plugin || !effect->plugin->Usable()) {
        target->Fill(0);
        return result;
    }
    result.word[5] = 0;
    RenderParams params = BaseParams(width, height);
    params.inputPixels = reinterpret_cast<intptr_t>(frame->pixels);
    params.inputDc = reinterpret_cast<intptr_t>(frame->dc);
    params.outputPixels = reinterpret_cast<intptr_t>(target->pixels);
    params.outputDc = reinterpret_cast<intptr_t>(target->dc);
    params.time = ClampToPosition(int64_t{position} - effect->SpanStart());
    params.duration = effect->SpanLength();
    params.time2 = params.time;
    params.duration2 = params.duration;
    params.result = reinterpret_cast<intptr_t>(&result);
    // A fader reaching here yields a zero-filled layer; faders render only through RenderFader.
    if (effect->plugin->IsFader()) {
        target->Fill(0);
    } else {
        effect->plugin->render(effect->settings, params);
    }
    return result;
}

RenderResult TPlayer::RenderFader(TDib* sourceA, TDib* sourceB, int32_t position, TEffect* fader) {
    PrepareEffect(fader);
    RenderResult result{};
    result.word[5] = 1;
    if (!fader || !fader->plugin || !fader->plugin->Usable()) return result;
    result.word[5] = 0;
    RenderParams params = BaseParams(width, height);
    params.inputPixels = reinterpret_cast<intptr_t>(frame->pixels);
    params.inputDc = reinterpret_cast<intptr_t>(frame->dc);
    // Input and output are both frame, so the fader's result lands directly in the composed frame.
    params.outputPixels = reinterpret_cast<intptr_t>(frame->pixels);
    params.outputDc = reinterpret_cast<intptr_t>(frame->dc);
    params.sourceAPixels = reinterpret_cast<intptr_t>(sourceA->pixels);
    params.sourceADc = reinterpret_cast<intptr_t>(sourceA->dc);
    params.sourceBPixels = reinterpret_cast<intptr_t>(sourceB->pixels);
    params.sourceBDc = reinterpret_cast<intptr_t>(sourceB->dc);
    // Time runs from the fader's own start: a fader from 100 to 300 rendered at 150 gets time 50
    // and duration 200.
    params.time = ClampToPosition(int64_t{position} - fader->start);
    params.duration = ClampToPosition(int64_t{fader->end} - fader->start);
    params.time2 = params.time;
    params.duration2 = params.duration;
    params.result = reinterpret_cast<intptr_t>(&result);
    fader->plugin->render(fader->settings, params);
    return result;
}

void TPlayer::Blend(TDib* background, TEffect* effect, TDib* output, TDib* image) {
    // The byte count comes from background, so all three surfaces must share its size, as
    // CreateSurfaces makes them.
    const size_t bytes = static_cast<size_t>(background->width) * background->height * 4;
    if (!effect) {
        std::memcpy(output->pixels, image->pixels, bytes);
        return;
    }
    BlendBytes(reinterpret_cast<const uint8_t*>(background->pixels),
               reinterpret_cast<const uint8_t*>(image->pixels),
               reinterpret_cast<uint8_t*>(output->pixels), bytes, effect->blendMode,
               effect->opacity);
}

Dc* TPlayer::RenderAt(int32_t position) {
    if (!sequence) return nullptr;
    // Only drawn is reset; frame is not cleared, so the first blend works over whatever frame
    // already holds.
    drawn = 0;
    for (TTrack* track = sequence->firstTrack; track; track = track->next) {
        TEffect* e = track->EffectAt(position);
        if (!IsActive(e)) continue;
        if (!e->plugin->IsFader()) {
            const RenderResult r = RenderEffect(layer, e, position);
            // A layer is blended only when it was rendered.
            if (r.word[5] == 0) {
                Blend(frame, e, frame, layer);
                drawn = 1;
            }
            continue;
        }
        TEffect* before = IsActive(e->prev) ? e->prev : nullptr;
        TEffect* after = IsActive(e->next) ? e->next : nullptr;
        // Source A is the effect before, blended over frame, or a copy of frame when there is
        // none.
        if (before) {
            RenderEffect(layer, before, position);
            Blend(frame, before, faderSourceA, layer);
        } else {
            frame->CopyTo(faderSourceA);
        }
        TDib* sourceB = faderSourceB;
        // Source B is the effect after, blended over frame. With only an effect before, it is a
        // copy of frame; with neither, source A is passed twice.
        if (after) {
            RenderEffect(layer, after, position);
            Blend(frame, after, faderSourceB, layer);
        } else if (before) {
            frame->CopyTo(faderSourceB);
        } else {
            sourceB = faderSourceA;
        }
        RenderFader(faderSourceA, sourceB, position, e);
        drawn = 1;
    }
    // A frame with no active effect comes out all zero.
    if (!drawn) frame->Fill(0);
    return frame->dc;
}
