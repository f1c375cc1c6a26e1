// TPlayer: composes the frame of the current sequence at a position.
#pragma once

#include <cstdint>

#include "platform/surface/dc.h"
#include "player/sequence/dib.h"
#include "plugin_interface/plugin_interface.h"

class TEffect;
class TSequence;

class TPlayer {
public:
    TPlayer() = default;
    virtual ~TPlayer();
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    bool CreateSurfaces(int32_t surfaceWidth, int32_t surfaceHeight);
    // The frame's device context, or null without a current sequence.
    Dc* RenderAt(int32_t position);

    void PrepareEffect(TEffect* effect);
    RenderResult RenderEffect(TDib* target, TEffect* effect, int32_t position);
    RenderResult RenderFader(TDib* sourceA, TDib* sourceB, int32_t position, TEffect* fader);
    void Blend(TDib* background, TEffect* effect, TDib* output, TDib* image);

    TDib* layer = nullptr;
    TDib* faderSourceA = nullptr;
    TDib* faderSourceB = nullptr;
    TDib* frame = nullptr;
    int32_t drawn = 0;
    TSequence* sequence = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// A switched-off effect is neither prepared nor rendered; beside a fader it
// counts as missing.
bool IsActive(const TEffect* effect);
