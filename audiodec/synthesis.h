// Polyphase synthesis filter bank: 32 subband values per channel and slot to
// 32, 16 or 8 interleaved 16-bit samples per channel.
#pragma once

#include <cstdint>

#include "decoder_state.h"

namespace audiodec {

void InitSynthesisTables();

// 32-point DCT-II, unnormalised: out[k] = sum in[n] cos(pi (2n+1) k / 64).
void Dct32(const float* in, float* out);

// count slots (at most 36) of 32 subband values per channel through the
// synthesis history of s; right null for a mono stream (both output channels
// get the left result). Writes (32 >> s.reduction) stereo pairs per slot to
// out.
void SynthesiseSlots(DecoderState& s, const float (*left)[32], const float (*right)[32], int count,
                     int16_t* out);

// The same, one slot at a time with the plain transform and conversion
// (test oracle).
void SynthesiseSlotsPlain(DecoderState& s, const float (*left)[32], const float (*right)[32],
                          int count, int16_t* out);

// 32 samples per channel to interleaved 16-bit pairs, rounded to nearest and
// clamped to -32767..32766: the SSE2 version (the plain one where there is
// none) and its plain oracle.
void ConvertInterleaved(const float* left, const float* right, int16_t* out);
void ConvertInterleavedPlain(const float* left, const float* right, int16_t* out);

// Rounds to nearest and clamps to -32767..32766.
inline int16_t ToSample(float v) {
    // Clamp first (also catches NaN), then 1.5 * 2^23 rounds to nearest.
    if (!(v > -32767.0f)) return -32767;
    if (!(v < 32766.0f)) return 32766;
    return static_cast<int16_t>((v + 12582912.0f) - 12582912.0f);
}

}  // namespace audiodec
