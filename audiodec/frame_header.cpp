#include "frame_header.h"

#include <cstring>

namespace audiodec {
namespace {

// Layer II allocation table by frequency, channel count and bit-rate index.
constexpr uint8_t kLayer2Table[3][2][16] = {{{0, 2, 2, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
                                             {0, 2, 2, 2, 2, 2, 2, 0, 0, 0, 1, 1, 1, 1, 1, 0}},
                                            {{0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                             {0, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                                            {{0, 3, 3, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
                                             {0, 3, 3, 3, 3, 3, 3, 0, 0, 0, 1, 1, 1, 1, 1, 0}}};
constexpr int kLayer2Limits[5] = {27, 30, 8, 12, 30};

bool SameStream(const FrameHeader& a, const FrameHeader& b) {
    return a.layer == b.layer && a.freqIndex == b.freqIndex && a.sampleRate == b.sampleRate;
}

// Header at pos decodes, fits the stream (if one is set), and where the file
// goes on the next header belongs to the same stream.
bool ValidFrameAt(const DecoderState& s, size_t pos, const FrameHeader* stream, FrameHeader* out) {
    if (pos + 4 > s.imageSize) return false;
    if (!DecodeHeader(HeaderWord(s.image + pos), out)) return false;
    if (stream && !SameStream(*stream, *out)) return false;
    const size_t next = pos + 4 + static_cast<size_t>(out->frameSize);
    if (next + 4 <= s.imageSize) {
        FrameHeader following;
        if (!DecodeHeader(HeaderWord(s.image + next), &following) || !SameStream(*out, following))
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
    FrameInfo info;
    if (!ParseFrameHeader(word, &info)) return false;
    h->lsf = info.lsf;
    h->mpeg25 = info.version == 0;
    h->layer = info.layer;
    h->bitrateIndex = info.bitrateIndex;
    h->crc = info.crc;
    h->freqIndex = h->mpeg25 ? 6 : info.freqBits + 3 * info.lsf;
    h->sampleRate = info.sampleRate;
    h->bandTable = h->sampleRate == 8000 ? 7 : h->freqIndex;
    h->padding = info.padding;
    h->mode = info.mode;
    h->modeExt = info.modeExt;
    h->channels = info.channels;
    h->sideInfoSize = info.sideInfoSize;
    h->frameSize = info.dataBytes;

    const int joint = h->mode == 1;
    if (h->layer == 1) {
        h->bound = joint ? 4 * h->modeExt + 4 : 32;
    } else if (h->layer == 2) {
        if (h->lsf) {
            h->l2Table = 4;
        } else {
            const int freqRow = h->freqIndex == 0 ? 0 : h->freqIndex == 1 ? 1 : 2;
            h->l2Table = kLayer2Table[freqRow][h->channels - 1][h->bitrateIndex];
        }
        h->l2Limit = kLayer2Limits[h->l2Table];
        h->bound = joint ? 4 * h->modeExt + 4 : h->l2Limit;
        if (h->bound > h->l2Limit) h->bound = h->l2Limit;
    } else {
        h->bound = 32;
    }
    return true;
}

bool ReadNextFrame(DecoderState& s) {
    FrameHeader h;
    size_t pos = s.cursor;
    const bool first = s.firstFreqIndex < 0;
    if (first) pos = SkipId3v2(s, pos);
    if (pos >= s.imageSize) return false;

    bool ok = false;
    if (!first && pos + 4 <= s.imageSize && DecodeHeader(HeaderWord(s.image + pos), &h) &&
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
