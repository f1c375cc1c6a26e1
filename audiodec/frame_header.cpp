#include "audiodec/frame_header.h"

#include <cstring>

namespace audiodec {
namespace {

constexpr int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};

constexpr int kRates[7] = {44100, 48000, 32000, 22050, 24000, 16000, 11025};
constexpr int kRates25[3] = {11025, 12000, 8000};

// Layer II allocation table by frequency, channel count and bit-rate index.
constexpr uint8_t kLayer2Table[3][2][16] = {{{0, 2, 2, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
                                             {0, 2, 2, 2, 2, 2, 2, 0, 0, 0, 1, 1, 1, 1, 1, 0}},
                                            {{0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                             {0, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                                            {{0, 3, 3, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
                                             {0, 3, 3, 3, 3, 3, 3, 0, 0, 0, 1, 1, 1, 1, 1, 0}}};
constexpr int kLayer2Limits[5] = {27, 30, 8, 12, 30};

uint32_t LoadWord(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

bool SameStream(const FrameHeader& a, const FrameHeader& b) {
    return a.layer == b.layer && a.freqIndex == b.freqIndex && a.sampleRate == b.sampleRate;
}

// Header at pos decodes, fits the stream (if one is set), and where the file
// goes on the next header belongs to the same stream.
bool ValidFrameAt(const DecoderState& s, size_t pos, const FrameHeader* stream, FrameHeader* out) {
    if (pos + 4 > s.imageSize) return false;
    if (!DecodeHeader(LoadWord(s.image + pos), out)) return false;
    if (stream && !SameStream(*stream, *out)) return false;
    const size_t next = pos + 4 + static_cast<size_t>(out->frameSize);
    if (next + 4 <= s.imageSize) {
        FrameHeader following;
        if (!DecodeHeader(LoadWord(s.image + next), &following) || !SameStream(*out, following))
            return false;
    }
    return true;
}

bool IsEndTag(const DecoderState& s, size_t pos) {
    const size_t left = s.imageSize - pos;
    const uint8_t* p = s.image + pos;
    return (left >= 3 && std::memcmp(p, "TAG", 3) == 0) ||
           (left >= 8 && std::memcmp(p, "APETAGEX", 8) == 0);
}

size_t SkipId3v2(const DecoderState& s, size_t pos) {
    const uint8_t* p = s.image + pos;
    if (pos + 10 > s.imageSize || std::memcmp(p, "ID3", 3) != 0) return pos;
    if ((p[6] | p[7] | p[8] | p[9]) & 0x80) return pos;
    size_t size = (static_cast<size_t>(p[6]) << 21) | (static_cast<size_t>(p[7]) << 14) |
                  (static_cast<size_t>(p[8]) << 7) | p[9];
    size += 10;
    if (p[5] & 0x10) size += 10;  // footer
    return size <= s.imageSize - pos ? pos + size : s.imageSize;
}

}  // namespace

bool DecodeHeader(uint32_t word, FrameHeader* h) {
    if (word < 0xFFE00000u) return false;
    const int version = (word >> 19) & 3;  // 0 = 2.5, 1 reserved, 2 = MPEG-2, 3 = MPEG-1
    if (version == 1) return false;
    const int layerBits = (word >> 17) & 3;
    if (layerBits == 0) return false;
    const int bitrateIndex = (word >> 12) & 15;
    if (bitrateIndex == 0 || bitrateIndex == 15) return false;
    const int freqBits = (word >> 10) & 3;
    if (freqBits == 3) return false;

    h->mpeg25 = version == 0;
    h->lsf = version != 3;
    h->layer = 4 - layerBits;
    h->bitrateIndex = bitrateIndex;
    h->crc = ((word >> 16) & 1) ^ 1;
    if (h->mpeg25) {
        h->freqIndex = 6;
        h->sampleRate = kRates25[freqBits];
    } else {
        h->freqIndex = freqBits + 3 * h->lsf;
        h->sampleRate = kRates[h->freqIndex];
    }
    h->bandTable = h->sampleRate == 8000 ? 7 : h->freqIndex;
    h->padding = (word >> 9) & 1;
    h->mode = (word >> 6) & 3;
    h->modeExt = (word >> 4) & 3;
    h->channels = h->mode == 3 ? 1 : 2;

    const int r = kBitrates[h->lsf][h->layer - 1][bitrateIndex];
    const int f = h->sampleRate;
    const int joint = h->mode == 1;
    if (h->layer == 1) {
        h->bound = joint ? 4 * h->modeExt + 4 : 32;
        h->frameSize = ((r * 12000 / f) + h->padding) * 4 - 4;
    } else if (h->layer == 2) {
        if (h->lsf) {
            h->l2Table = 4;
        } else {
            const int freqRow = h->freqIndex == 0 ? 0 : h->freqIndex == 1 ? 1 : 2;
            h->l2Table = kLayer2Table[freqRow][h->channels - 1][bitrateIndex];
        }
        h->l2Limit = kLayer2Limits[h->l2Table];
        h->bound = joint ? 4 * h->modeExt + 4 : h->l2Limit;
        if (h->bound > h->l2Limit) h->bound = h->l2Limit;
        h->frameSize = r * 144000 / f + h->padding - 4;
    } else {
        h->sideInfoSize = (h->lsf ? (h->channels == 1 ? 9 : 17) : (h->channels == 1 ? 17 : 32)) +
                          (h->crc ? 2 : 0);
        h->frameSize = r * 144000 / (f << h->lsf) + h->padding - 4;
        h->bound = 32;
    }
    if (h->frameSize > kMaxFrameData || h->frameSize < h->sideInfoSize) return false;
    return true;
}

bool ReadNextFrame(DecoderState& s) {
    FrameHeader h;
    size_t pos = s.cursor;
    const bool first = s.firstFreqIndex < 0;
    if (first) pos = SkipId3v2(s, pos);
    if (pos >= s.imageSize) return false;

    bool ok = false;
    if (!first && pos + 4 <= s.imageSize && DecodeHeader(LoadWord(s.image + pos), &h) &&
        SameStream(s.header, h)) {
        ok = true;
    } else if (!first && IsEndTag(s, pos)) {
        return false;
    } else {
        // Search forward for a valid frame of this stream (or any, at the start).
        for (; pos + 4 <= s.imageSize; ++pos) {
            if (s.image[pos] != 0xFF) continue;
            if (ValidFrameAt(s, pos, first ? nullptr : &s.header, &h)) {
                ok = true;
                break;
            }
        }
    }
    if (!ok) return false;

    if (first) {
        s.firstLayer = h.layer;
        s.firstFreqIndex = h.freqIndex;
    }
    s.header = h;
    pos += 4;

    s.currentBuffer ^= 1;
    s.bufferDataSize[s.currentBuffer] = h.frameSize;
    uint8_t* dst = CurrentFrameData(s);
    const size_t size = static_cast<size_t>(h.frameSize);
    const size_t avail = pos < s.imageSize ? s.imageSize - pos : 0;
    const size_t copy = avail < size ? avail : size;
    std::memcpy(dst, s.image + pos, copy);
    std::memset(dst + copy, 0, size - copy + 16);
    s.cursor = pos + size;
    return true;
}

}  // namespace audiodec
