// Per-layer frame decoders: each decodes the frame just read and synthesises
// its slots into the staging buffer.
#pragma once

#include "decoder_state.h"

namespace audiodec {

void DecodeLayer1(DecoderState& s);
void DecodeLayer2(DecoderState& s);
void DecodeLayer3(DecoderState& s);

// Synthesises count slots of 32 subband values per channel at the fill
// count (right null for one channel).
void OutputSlots(DecoderState& s, const float (*left)[32], const float (*right)[32], int count);

}  // namespace audiodec
