// The decoder's stream scan: frame headers, how frames are found in a file
// (an ID3v2 tag skipped at the start, junk passed over, a trailing tag ending
// the stream, only frames of the first frame's stream taken) and the
// drop-sample rate reduction. The library decodes by it; cwtool walks a file
// by it to know what a decode yields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audiodec {

// Output rates: the reduction factor of the synthesis (0 full, 1 half,
// 2 quarter rate) and the 16.16 step of the drop-sample reducer, which takes
// the stream to run at 44,100 Hz. A step of 0 or less drops nothing.
struct RateReduction {
    int factor;
    int32_t step;
};

constexpr RateReduction ReductionForRate(int32_t outputRate) {
    if (outputRate <= 11025) return {2, outputRate > 0 ? 722534400 / outputRate - 65536 : 0};
    if (outputRate <= 22050) return {1, 1445068800 / outputRate - 65536};
    return {0, 2 * (1445068800 / outputRate) - 65536};
}

// Frame data is copied into buffers of this size: larger frames are refused.
constexpr int kMaxFrameData = 1792;

// Bit rates in kbit/s by [lsf][layer - 1][index].
inline constexpr int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};

// Sampling rates in Hz by version bits (0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1) and
// frequency bits; version 1 is reserved.
inline constexpr int kSampleRates[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

// The fields of a frame header and what follows from them.
struct FrameInfo {
    int version = 0;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int lsf = 0;      // 1 for MPEG-2 and MPEG-2.5
    int layer = 0;
    int bitrateIndex = 0;
    int freqBits = 0;
    int sampleRate = 0;
    int crc = 0;  // a 16-bit check word follows the header
    int padding = 0;
    int mode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 one channel
    int modeExt = 0;
    int channels = 0;
    int sideInfoSize = 0;  // Layer III side information, check word included
    int dataBytes = 0;     // frame bytes after the 4-byte header
    int pairs = 0;         // sample pairs the frame yields at full rate

    constexpr int FrameBytes() const { return 4 + dataBytes; }
};

// Bytes after the header of a frame; bitrate in kbit/s.
constexpr int FrameDataBytes(int layer, int lsf, int bitrate, int sampleRate, int padding) {
    if (layer == 1) return (bitrate * 12000 / sampleRate + padding) * 4 - 4;
    if (layer == 2) return bitrate * 144000 / sampleRate + padding - 4;
    return bitrate * 144000 / (sampleRate << lsf) + padding - 4;
}

constexpr uint32_t HeaderWord(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Decodes a header; false when the library does not play it: no sync, a
// reserved version, layer or frequency, free format, bit-rate index 15, or
// a frame too large for a frame buffer or too small for its side information.
constexpr bool ParseFrameHeader(uint32_t word, FrameInfo* out) {
    if (word < 0xFFE00000u) return false;
    FrameInfo h;
    h.version = static_cast<int>((word >> 19) & 3);
    const int layerBits = static_cast<int>((word >> 17) & 3);
    h.bitrateIndex = static_cast<int>((word >> 12) & 15);
    h.freqBits = static_cast<int>((word >> 10) & 3);
    if (h.version == 1 || layerBits == 0 || h.bitrateIndex == 0 || h.bitrateIndex == 15 ||
        h.freqBits == 3)
        return false;
    h.lsf = h.version != 3;
    h.layer = 4 - layerBits;
    h.sampleRate = kSampleRates[h.version][h.freqBits];
    h.crc = static_cast<int>(((word >> 16) & 1) ^ 1);
    h.padding = static_cast<int>((word >> 9) & 1);
    h.mode = static_cast<int>((word >> 6) & 3);
    h.modeExt = static_cast<int>((word >> 4) & 3);
    h.channels = h.mode == 3 ? 1 : 2;
    if (h.layer == 3)
        h.sideInfoSize =
            (h.lsf ? (h.channels == 1 ? 9 : 17) : (h.channels == 1 ? 17 : 32)) + (h.crc ? 2 : 0);
    h.dataBytes = FrameDataBytes(h.layer, h.lsf, kBitrates[h.lsf][h.layer - 1][h.bitrateIndex],
                                 h.sampleRate, h.padding);
    h.pairs = h.layer == 1 ? 384 : h.layer == 2 ? 1152 : 1152 >> h.lsf;
    if (h.dataBytes > kMaxFrameData || h.dataBytes < h.sideInfoSize) return false;
    *out = h;
    return true;
}

// Frames of one stream share layer, version and sampling rate.
constexpr bool SameStream(const FrameInfo& a, const FrameInfo& b) {
    return a.layer == b.layer && a.version == b.version && a.sampleRate == b.sampleRate;
}

// ---- finding frames in a file image

// Past an ID3v2 tag at pos (header, body and footer), else pos.
size_t SkipId3v2(const uint8_t* image, size_t size, size_t pos);
// A trailing ID3v1 or APE tag starts at pos: the stream ends there.
bool IsEndTag(const uint8_t* image, size_t size, size_t pos);
// The header at pos decodes, belongs to stream (when one is given), and the
// header where the frame ends (if the file goes on) belongs to it too.
bool ValidFrameAt(const uint8_t* image, size_t size, size_t pos, const FrameInfo* stream,
                  FrameInfo* out);
// The next frame from *pos: the first of the file when stream is null, else
// the next one of that stream. Sets *pos to its header; false at the end of
// the stream.
bool FindFrame(const uint8_t* image, size_t size, size_t* pos, const FrameInfo* stream,
               FrameInfo* out);
// Every frame the decoder plays, in order.
std::vector<FrameInfo> ScanStream(const uint8_t* image, size_t size);

// ---- the drop-sample rate reduction

// Passes over count items: each kept one (keep(index)) advances the 16.16
// phase by step, and once it passes a whole, the item after is dropped.
// Returns the items kept; with a step of 0 or less, all of them.
template <typename Keep>
int ReduceRate(int count, int32_t step, int* phase, Keep&& keep) {
    if (step <= 0) {
        for (int i = 0; i < count; ++i) keep(i);
        return count;
    }
    int kept = 0;
    for (int in = 0; in < count; ++kept) {
        keep(in);
        *phase += step;
        if (*phase > 65536) {
            *phase &= 0xFFFF;
            in += 2;
        } else {
            in += 1;
        }
    }
    return kept;
}

// Sample pairs a decode of frames yields at outputRate.
size_t OutputPairs(const std::vector<FrameInfo>& frames, int32_t outputRate);

}  // namespace audiodec
