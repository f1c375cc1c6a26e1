/*
 * Packs greedily: at each byte it takes the longest earlier match within 1023 bytes, emitting a
 * token when the match is 4 or more bytes long and a literal otherwise; Unpack reverses this,
 * taking the escape from the first packed byte.
 */
#include "lz_pack.h"

#include <algorithm>

std::vector<uint8_t> Pack(const uint8_t* input, size_t n) {
    std::vector<uint8_t> out;
    out.reserve(3 * n + 1);
    out.push_back(kPackEscape);
    const int64_t size = static_cast<int64_t>(n);
    int64_t i = 0;
    while (i < size) {
        // A literal escape byte becomes escape, 0, 0, which Unpack reads as v = 0.
        if (input[i] == kPackEscape) {
            out.insert(out.end(), {kPackEscape, 0x00, 0x00});
            ++i;
            continue;
        }
        const int64_t lo = std::max<int64_t>(i - 1023, 0);
        const int64_t hi = std::max<int64_t>(i - 1, 0);
        int64_t best = 0;
        int64_t bestJ = 0;
        for (int64_t j = lo; j < hi; ++j) {
            int64_t limit = std::min<int64_t>(63, hi - j);
            if (i + (j - lo) + limit >= size) limit = size - i - (j - lo) - 1;
            int64_t length = 0;
            while (length < limit && input[i + length] == input[j + length]) ++length;
            if (length > best) {
                best = length;
                bestJ = j;
            }
        }
        // A token costs 3 bytes, so shorter matches stay literals. For example, length 5 at
        // distance 10 gives v = 5130, written as 0x14, 0x0A.
        if (best >= 4) {
            const int64_t v = best * 1024 + (i - bestJ);
            out.insert(out.end(),
                       {kPackEscape, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)});
            i += best;
        } else {
            out.push_back(input[i]);
            ++i;
        }
    }
    return out;
}

int64_t Unpack(const uint8_t* packed, size_t m, uint8_t* out, size_t capacity) {
    if (m == 0) return 0;
    const uint8_t escape = packed[0];
    size_t r = 1;
    size_t o = 0;
    while (r < m && o < capacity) {
        const uint8_t b = packed[r++];
        if (b != escape) {
            out[o++] = b;
            continue;
        }
        if (r + 2 > m) return -1;
        const unsigned v = packed[r] * 256u + packed[r + 1];
        r += 2;
        if (v == 0) {
            out[o++] = escape;
            continue;
        }
        const size_t length = v >> 10;
        const size_t distance = v & 1023;
        if (distance == 0 || distance > o) return -1;
        const size_t from = o - distance;
        // Copies forward one byte at a time, so a distance shorter than the length repeats a run:
        // distance 1 with length 5 writes the last byte five times. Output stops at capacity.
        for (size_t k = 0; k < length && o < capacity; ++k) out[o++] = out[from + k];
    }
    return static_cast<int64_t>(o);
}
