// Walks the frames of an MPEG audio file the way the library accepts them
// (ID3v2 skipped, junk passed over, trailing tags end the stream) to know
// how many sample pairs a full decode yields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace walker {

struct Header {
    int layer = 0;
    int lsf = 0;
    int rate = 0;
    int size = 0;   // bytes including the header
    int pairs = 0;  // sample pairs per frame
    int channels = 0;
};

inline bool Decode(const uint8_t* p, Header* h) {
    const uint32_t w =
        (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    if (w < 0xFFE00000u) return false;
    const int version = (w >> 19) & 3, layerBits = (w >> 17) & 3, br = (w >> 12) & 15,
              fr = (w >> 10) & 3;
    if (version == 1 || layerBits == 0 || br == 0 || br == 15 || fr == 3) return false;
    static const int kRates[3][3] = {
        {11025, 12000, 8000}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    static const int kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    h->lsf = version != 3;
    h->layer = 4 - layerBits;
    h->rate = kRates[version == 0 ? 0 : version == 2 ? 1 : 2][fr];
    h->channels = ((w >> 6) & 3) == 3 ? 1 : 2;
    const int r = kBitrates[h->lsf][h->layer - 1][br];
    const int pad = (w >> 9) & 1;
    int data;
    if (h->layer == 1) {
        data = (r * 12000 / h->rate + pad) * 4 - 4;
        h->pairs = 384;
    } else if (h->layer == 2) {
        data = r * 144000 / h->rate + pad - 4;
        h->pairs = 1152;
    } else {
        data = r * 144000 / (h->rate << h->lsf) + pad - 4;
        h->pairs = h->lsf ? 576 : 1152;
        const int side = (h->lsf ? (h->channels == 1 ? 9 : 17) : (h->channels == 1 ? 17 : 32)) +
                         (((w >> 16) & 1) ? 0 : 2);
        if (data < side) return false;
    }
    if (data > 1792 || data < 0) return false;
    h->size = data + 4;
    return true;
}

inline bool Same(const Header& a, const Header& b) {
    return a.layer == b.layer && a.lsf == b.lsf && a.rate == b.rate;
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
        if (p + 4 > n || !Decode(&file[p], h) || (stream && !Same(*stream, *h))) return false;
        const size_t next = p + static_cast<size_t>(h->size);
        Header f;
        return next + 4 > n || (Decode(&file[next], &f) && Same(*h, f));
    };
    Header stream;
    bool first = true;
    while (pos < n) {
        Header h;
        bool ok = false;
        if (!first && pos + 4 <= n && Decode(&file[pos], &h) && Same(stream, h)) {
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
        pos += static_cast<size_t>(h.size);
    }
    return frames;
}

}  // namespace walker
