// Most-significant-first bit reader over a buffer with at least 8 readable
// bytes past every position it is asked to read from.
#pragma once

#include <cstdint>
#include <cstring>

namespace audiodec {

// Eight bytes from p as a big-endian word.
inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return v;
#else
    return __builtin_bswap64(v);
#endif
}

struct BitReader {
    const uint8_t* data = nullptr;
    uint32_t pos = 0;  // bit position from data

    void Reset(const uint8_t* bytes) {
        data = bytes;
        pos = 0;
    }

    // The next 32 bits, most significant first, without consuming them.
    uint32_t Peek32() const {
        return static_cast<uint32_t>((LoadBigEndian64(data + (pos >> 3)) << (pos & 7)) >> 32);
    }

    // The next bits, most significant first; at least the top 57 are valid.
    uint64_t Peek64() const { return LoadBigEndian64(data + (pos >> 3)) << (pos & 7); }

    // n from 0 to 24.
    uint32_t Read(int n) {
        if (n == 0) return 0;
        const uint32_t v = Peek32() >> (32 - n);
        pos += static_cast<uint32_t>(n);
        return v;
    }

    uint32_t ReadBit() {
        const uint32_t v = (data[pos >> 3] >> (7 - (pos & 7))) & 1u;
        ++pos;
        return v;
    }

    void Skip(uint32_t n) { pos += n; }
};

// A 64-bit window over the same kind of buffer for tight decoding loops:
// consuming bits is a shift, and a refill after each step keeps at least 56
// bits ready without a dependency on the bit position.
struct BitCache {
    const uint8_t* base;
    const uint8_t* next;  // the first byte not yet counted in the window
    uint64_t window;      // valid bits at the top
    int bits;             // how many of them are counted

    BitCache(const uint8_t* data, uint32_t pos) : base(data), next(data + (pos >> 3) + 7) {
        window = Load(data + (pos >> 3)) << (pos & 7);
        bits = 56 - static_cast<int>(pos & 7);
    }

    static uint64_t Load(const uint8_t* p) { return LoadBigEndian64(p); }

    uint32_t Pos() const { return static_cast<uint32_t>((next - base) * 8 - bits); }

    // n up to 56 - 9 (the window stays valid for one more refill).
    void Consume(uint32_t n) {
        window <<= n;
        bits -= static_cast<int>(n);
    }

    void Refill() {
        window |= Load(next) >> bits;
        const int bytes = (63 - bits) >> 3;
        next += bytes;
        bits += bytes * 8;
    }
};

}  // namespace audiodec
