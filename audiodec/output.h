// Staging of decoded frames: decode on demand, mono mix-down and the
// drop-sample rate reduction.
#pragma once

#include "decoder_state.h"

namespace audiodec {

// Decodes the next frame into the staging buffer and returns its byte count
// (1,024 bytes of silence when no stream is playing or it has just ended).
int StageNextFrame(DecoderState& s, int stereo);

// In-place rate reduction of count items of itemBytes (2 or 4); returns the
// new count. phase carries over between calls.
int ReduceRate(int16_t* samples, int count, int itemBytes, int32_t step, int* phase);

// Replaces count stereo pairs by (left + right) >> 1, packed from the start.
void MixDown(int16_t* samples, int pairs);

void ReleaseImage(DecoderState& s);

}  // namespace audiodec
