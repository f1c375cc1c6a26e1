// Walks the frames of an MPEG audio file the way the library accepts them
// (ID3v2 skipped, junk passed over, trailing tags end the stream) to know
// how many sample pairs a full decode yields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audiodec/audiodec.h"

namespace walker {

using Header = audiodec::FrameInfo;

inline bool Decode(const uint8_t* p, Header* h) {
    return audiodec::ParseFrameHeader(audiodec::HeaderWord(p), h);
}

// The frames' headers in decoding order.
inline std::vector<Header> Walk(const std::vector<uint8_t>& file) {
    std::vector<Header> frames;
    const size_t n = file.size();
    size_t pos = 0;
    if (n >= 10 && std::memcmp(file.data(), "ID3", 3) == 0 &&
        !((file[6] | file[7] | file[8] | file[9]) & 0x80)) {
        size_t size =
            (size_t(file[6]) << 21) | (size_t(file[7]) << 14) | (size_t(file[8]) << 7) | file[9];
        size += (file[5] & 0x10) ? 20 : 10;
        pos = size <= n ? size : n;
    }
    auto validAt = [&](size_t p, const Header* stream, Header* h) {
        if (p + 4 > n || !Decode(&file[p], h) || (stream && !audiodec::SameStream(*stream, *h)))
            return false;
        const size_t next = p + static_cast<size_t>(h->FrameBytes());
        Header f;
        return next + 4 > n || (Decode(&file[next], &f) && audiodec::SameStream(*h, f));
    };
    Header stream;
    bool first = true;
    while (pos < n) {
        Header h;
        bool ok = false;
        if (!first && pos + 4 <= n && Decode(&file[pos], &h) && audiodec::SameStream(stream, h)) {
            ok = true;
        } else if (!first && ((n - pos >= 3 && std::memcmp(&file[pos], "TAG", 3) == 0) ||
                              (n - pos >= 8 && std::memcmp(&file[pos], "APETAGEX", 8) == 0))) {
            break;
        } else {
            for (; pos + 4 <= n; ++pos)
                if (file[pos] == 0xFF && validAt(pos, first ? nullptr : &stream, &h)) {
                    ok = true;
                    break;
                }
        }
        if (!ok) break;
        if (first) stream = h;
        first = false;
        frames.push_back(h);
        pos += static_cast<size_t>(h.FrameBytes());
    }
    return frames;
}

}  // namespace walker
