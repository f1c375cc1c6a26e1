/*
 * Turns the next compressed frame into 16-bit PCM in the state's staging buffer. StageNextFrame
 * reads a frame and hands it to a layer decoder, which appends synthesised slots through
 * OutputSlots at fillBytes. The staged bytes are then mixed down to mono when stereo is 0 and
 * thinned by the drop-sample reduction, whose phase persists in the state across frames.
 */
#include "output.h"

#include <cstdlib>
#include <cstring>

#include "audiodec/stream_scan.h"
#include "frame_header.h"
#include "layers.h"
#include "synthesis.h"

namespace audiodec {
namespace {

int Silence(DecoderState& s) {
    std::memset(s.staging, 0, 1024);
    return 1024;
}

}  // namespace

void ReleaseImage(DecoderState& s) {
    std::free(s.image);
    s.image = nullptr;
    s.imageSize = 0;
    s.initialised = false;
}

void OutputSlots(DecoderState& s, const float (*left)[32], const float (*right)[32], int count) {
    // fillBytes counts bytes while staging holds 16-bit words, hence the halving.
    SynthesiseSlots(s, left, right, count, s.staging + s.fillBytes / 2);
    s.fillBytes += s.advanceBytes * count;
}

void MixDown(int16_t* samples, int pairs) {
    // Works in place: output i reads inputs 2i and 2i+1, which no earlier output has overwritten
    // yet.
    for (int i = 0; i < pairs; ++i)
        samples[i] = static_cast<int16_t>((samples[2 * i] + samples[2 * i + 1]) >> 1);
}

int ReduceRate(int16_t* samples, int count, int itemBytes, int32_t step, int* phase) {
    if (step <= 0) return count;
    const int words = itemBytes / 2;
    int out = 0;
    return audiodec::ReduceRate(count, step, phase, [&](int in) {
        // out never passes in, so each copy moves an item down or onto itself.
        for (int k = 0; k < words; ++k) samples[out * words + k] = samples[in * words + k];
        ++out;
    });
}

int StageNextFrame(DecoderState& s, int stereo) {
    s.readPos = 0;
    if (!s.initialised) return Silence(s);
    // Reset before decoding, since OutputSlots appends.
    s.fillBytes = 0;
    if (!ReadNextFrame(s)) {
        ReleaseImage(s);
        return Silence(s);
    }
    // A right channel that comes back after one-channel frames starts from
    // silence, not from the history of its last two-channel frame.
    if (s.header.channels == 2 && s.lastChannels == 1) {
        std::memset(s.overlap[1], 0, sizeof(s.overlap[1]));
        std::memset(s.synthRing[1], 0, sizeof(s.synthRing[1]));
    }
    s.lastChannels = s.header.channels;
    switch (s.header.layer) {
        case 1:
            DecodeLayer1(s);
            break;
        case 2:
            DecodeLayer2(s);
            break;
        default:
            DecodeLayer3(s);
            break;
    }
    if (stereo == 0) {
        const int pairs = s.fillBytes / 4;
        MixDown(s.staging, pairs);
        s.fillBytes = ReduceRate(s.staging, pairs, 2, s.rateStep, &s.ratePhase) * 2;
    } else {
        s.fillBytes = ReduceRate(s.staging, s.fillBytes / 4, 4, s.rateStep, &s.ratePhase) * 4;
    }
    return s.fillBytes;
}

}  // namespace audiodec
