/*
 * Derives the decoder's FrameHeader from a parsed header and copies each frame's data out of the
 * file image. HeaderFromInfo computes the frequency and band-table indices, the joint-stereo
 * bound, and for Layer II the allocation table and its subband limit. ReadNextFrame finds the next
 * frame with FindFrame, passing the previous header as reference after the first one, and records
 * the first frame's layer and frequency. It then flips currentBuffer before copying, so the frame
 * before stays whole in the other buffer.
 */
#include "frame_header.h"

#include <cstring>

#include "audiodec/stream_scan.h"

namespace audiodec {
namespace {

// Layer II allocation table by frequency, channel count and bit-rate index.
constexpr uint8_t kLayer2Table[3][2][16] = {{{0, 2, 2, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
                                             {0, 2, 2, 2, 2, 2, 2, 0, 0, 0, 1, 1, 1, 1, 1, 0}},
                                            {{0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                             {0, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                                            {{0, 3, 3, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
                                             {0, 3, 3, 3, 3, 3, 3, 0, 0, 0, 1, 1, 1, 1, 1, 0}}};
// Subbands coded by each Layer II allocation table, indexed by l2Table; entry 4 belongs to the LSF
// table.
constexpr int kLayer2Limits[5] = {27, 30, 8, 12, 30};

}  // namespace

bool DecodeHeader(uint32_t word, FrameHeader* h) {
    FrameInfo info;
    return ParseFrameHeader(word, &info) && HeaderFromInfo(info, h);
}

bool HeaderFromInfo(const FrameInfo& info, FrameHeader* h) {
    h->info = info;
    h->lsf = info.lsf;
    h->mpeg25 = info.version == 0;
    h->layer = info.layer;
    h->bitrateIndex = info.bitrateIndex;
    h->crc = info.crc;
    // MPEG-1 gives 0..2 and LSF adds 3: MPEG-2 with freqBits 1 gives 4, the 24000 entry; MPEG-2.5
    // always takes 6, whatever its own rate.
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
            // Only MPEG-1 reaches this branch, so freqIndex is 0..2: 44100 takes row 0, 48000 row
            // 1 and 32000 row 2.
            const int freqRow = h->freqIndex == 0 ? 0 : h->freqIndex == 1 ? 1 : 2;
            // Example: 44100 Hz stereo with bit-rate index 3 reads kLayer2Table[0][1][3] = 2, so
            // l2Limit is kLayer2Limits[2] = 8.
            h->l2Table = kLayer2Table[freqRow][h->channels - 1][h->bitrateIndex];
        }
        h->l2Limit = kLayer2Limits[h->l2Table];
        h->bound = joint ? 4 * h->modeExt + 4 : h->l2Limit;
        // The bound may not pass the table's limit: modeExt 3 gives 16, which a table with limit 8
        // cuts to 8.
        if (h->bound > h->l2Limit) h->bound = h->l2Limit;
    } else {
        h->bound = 32;
    }
    // Every parsed header is accepted here; rejection happens in the parsing step.
    return true;
}

bool ReadNextFrame(DecoderState& s) {
    const bool first = s.firstFreqIndex < 0;
    size_t pos = s.cursor;
    FrameInfo info;
    if (!FindFrame(s.image, s.imageSize, &pos, first ? nullptr : &s.header.info, &info))
        return false;
    FrameHeader h;
    HeaderFromInfo(info, &h);

    if (first) {
        s.firstLayer = h.layer;
        s.firstFreqIndex = h.freqIndex;
    }
    s.header = h;
    // frameSize counts only the bytes after the 4-byte header.
    pos += 4;

    // The previous frame's data stays untouched in the other buffer.
    s.currentBuffer ^= 1;
    s.bufferDataSize[s.currentBuffer] = h.frameSize;
    uint8_t* dst = CurrentFrameData(s);
    const size_t size = static_cast<size_t>(h.frameSize);
    // A frame cut short by the end of the file copies only what exists; the rest, plus 16 more
    // bytes, is zeroed so readers past the data see zeros.
    const size_t avail = pos < s.imageSize ? s.imageSize - pos : 0;
    const size_t copy = avail < size ? avail : size;
    std::memcpy(dst, s.image + pos, copy);
    std::memset(dst + copy, 0, size - copy + 16);
    // The cursor moves by the full frame size even for a truncated frame, which puts it past the
    // image so the next search ends the stream.
    s.cursor = pos + size;
    return true;
}

}  // namespace audiodec
