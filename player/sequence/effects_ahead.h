// Preparing ahead: the plug-in instances that the frames soon to come will
// render, initialised before their first frame, one at a time, in the time
// the playback loop has left between frames. They are prepared as the frame
// would prepare them (TPlayer::PrepareEffect), and in the order the frames
// would have: by the position that first renders them, then track order, and
// within a fader's frame its effect before, its effect after and the fader.
// A position reached by a jump still prepares on demand in RenderAt.
#pragma once

#include <cstdint>

class TEffect;
class TPlayer;

class EffectsAhead {
public:
    explicit EffectsAhead(TPlayer* player) : player_(player) {}

    // The first instance, in the order above, that a frame after position
    // and at most horizon units later renders and that is not ready for it
    // (never initialised, released, or its settings changed). Null when
    // there is none, or without a current sequence.
    TEffect* NextDue(int32_t position, int32_t horizon) const;
    // Prepares NextDue; false when nothing was due.
    bool PrepareNext(int32_t position, int32_t horizon);

    // A second of the sequence's timeline in units (its rate x 1000), kept
    // within [0, 2^24] for a damaged rate.
    static int32_t SecondOf(float rate);

private:
    TPlayer* player_;
};
