/*
 * Locates MPEG audio frames in an in-memory file image. FindFrame takes one step at a time. At the
 * start it skips an ID3v2 tag and searches for a frame whose successor agrees with it. Later it
 * accepts the header at the expected offset, stops at a trailing tag, or resyncs byte by byte.
 * ScanStream chains these steps with the first frame as the stream reference.
 */
#include "audiodec/stream_scan.h"

#include <cstring>

namespace audiodec {

size_t SkipId3v2(const uint8_t* image, size_t size, size_t pos) {
    const uint8_t* p = image + pos;
    if (pos + 10 > size || std::memcmp(p, "ID3", 3) != 0) return pos;
    if ((p[6] | p[7] | p[8] | p[9]) & 0x80) return pos;
    // The size is synchsafe, 7 bits per byte, so 00 00 02 01 gives 2 << 7 | 1 = 257 body bytes,
    // 267 with the header.
    size_t tag = (static_cast<size_t>(p[6]) << 21) | (static_cast<size_t>(p[7]) << 14) |
                 (static_cast<size_t>(p[8]) << 7) | p[9];
    tag += 10;
    if (p[5] & 0x10) tag += 10;  // footer
    // A tag running past the end yields size, which makes FindFrame report no frame.
    return tag <= size - pos ? pos + tag : size;
}

bool IsEndTag(const uint8_t* image, size_t size, size_t pos) {
    const size_t left = size - pos;
    const uint8_t* p = image + pos;
    return (left >= 3 && std::memcmp(p, "TAG", 3) == 0) ||
           (left >= 8 && std::memcmp(p, "APETAGEX", 8) == 0);
}

bool ValidFrameAt(const uint8_t* image, size_t size, size_t pos, const FrameInfo* stream,
                  FrameInfo* out) {
    if (pos + 4 > size) return false;
    if (!ParseFrameHeader(HeaderWord(image + pos), out)) return false;
    if (stream && !SameStream(*stream, *out)) return false;
    const size_t next = pos + static_cast<size_t>(out->FrameBytes());
    // The last frame of a file has no successor to check and is accepted on its own header.
    if (next + 4 <= size) {
        FrameInfo following;
        if (!ParseFrameHeader(HeaderWord(image + next), &following) || !SameStream(*out, following))
            return false;
    }
    return true;
}

bool FindFrame(const uint8_t* image, size_t size, size_t* pos, const FrameInfo* stream,
               FrameInfo* out) {
    size_t at = *pos;
    if (!stream) at = SkipId3v2(image, size, at);
    if (at >= size) return false;
    bool found = false;
    if (stream && at + 4 <= size && ParseFrameHeader(HeaderWord(image + at), out) &&
        SameStream(*stream, *out)) {
        found = true;
    } else if (stream && IsEndTag(image, size, at)) {
        return false;
    } else {
        // Search forward for a valid frame of this stream (or any, at the start).
        for (; at + 4 <= size; ++at) {
            if (image[at] != 0xFF) continue;
            if (ValidFrameAt(image, size, at, stream, out)) {
                found = true;
                break;
            }
        }
    }
    if (!found) return false;
    *pos = at;
    return true;
}

std::vector<FrameInfo> ScanStream(const uint8_t* image, size_t size) {
    std::vector<FrameInfo> frames;
    size_t pos = 0;
    FrameInfo frame;
    while (FindFrame(image, size, &pos, frames.empty() ? nullptr : &frames.front(), &frame)) {
        frames.push_back(frame);
        pos += static_cast<size_t>(frame.FrameBytes());
    }
    return frames;
}

size_t OutputPairs(const std::vector<FrameInfo>& frames, int32_t outputRate) {
    const RateReduction rate = ReductionForRate(outputRate);
    size_t pairs = 0;
    int phase = 0;
    // Carries phase across frames as StageNextFrame does with s.ratePhase. At 32,000 Hz the step
    // is 2 * 45158 - 65536 = 24780.
    for (const FrameInfo& frame : frames)
        pairs += static_cast<size_t>(
            ReduceRate(frame.pairs >> rate.factor, rate.step, &phase, [](int) {}));
    return pairs;
}

}  // namespace audiodec
