// The byte-oriented LZ scheme of effect blocks: an escape byte, literals, and
// three-byte tokens (escape, length x 1024 + distance, big-endian).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint8_t kPackEscape = 0x13;

// Packs n bytes; the result starts with the escape byte and is at most
// 3n + 1 bytes long.
std::vector<uint8_t> Pack(const uint8_t* input, size_t n);

// Unpacks m packed bytes into out (capacity bytes; never written beyond).
// Returns the number of bytes produced, or -1 when the stream is damaged (a
// token reaching before the start of the output, or cut inside a token).
int64_t Unpack(const uint8_t* packed, size_t m, uint8_t* out, size_t capacity);
