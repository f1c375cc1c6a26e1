// Layer III internals shared by its steps.
#pragma once

#include "bit_reader.h"
#include "decoder_state.h"

namespace audiodec {

// Reads the side information; false when it is invalid (the frame is skipped).
bool ReadSideInfo(BitReader& br, const FrameHeader& h, Layer3SideInfo* si);

// Reads one granule's scale factors for channel ch into sf. For LSF,
// intensityRight selects the intensity variant of the coding.
void ReadScaleFactorsMpeg1(BitReader& br, const Layer3Granule& g, int scfsi, int granule,
                           ScaleFactors* sf);
void ReadScaleFactorsLsf(BitReader& br, Layer3Granule& g, bool intensityRight, ScaleFactors* sf);

// Scales decoded values (decode order, already raised to 4/3) by the band
// gains into 576 lines, reordering short blocks; returns an upper bound of
// the index after the last non-zero line.
int Requantise(const float* values, int count, const Layer3Granule& g, const ScaleFactors& sf,
               int freqIndex, float* xr);

struct StereoInput {
    const Layer3Granule* right;
    const ScaleFactors* rightSf;
    int freqIndex;
    int lsf;
    bool ms;
    bool intensity;
};
// Joint stereo on one granule; returns the new line count for both channels.
int ProcessStereo(const StereoInput& in, float* left, float* right, int lines);

// Alias reduction, hybrid transform and frequency inversion of one channel
// and granule into out[18][32]. Subbands from sbLimit on only carry the overlap.
void HybridTransform(float* xr, int lines, const Layer3Granule& g, int sbLimit,
                     float (*overlap)[18], float (*out)[32]);

// Windowed 36-point inverse MDCT: the SSE version (the plain one where there
// is none) and its plain oracle.
void Imdct36(const float* x, const float* window, float* span);
void Imdct36Plain(const float* x, const float* window, float* span);

}  // namespace audiodec
