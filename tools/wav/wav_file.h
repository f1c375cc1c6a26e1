// 16-bit PCM WAV files: the 44-byte header, little-endian words.
#pragma once

#include <cstdint>
#include <cstdio>

inline void WriteLe32(std::FILE* f, uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

inline void WriteLe16(std::FILE* f, uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

// The header of dataBytes bytes of 16-bit samples; the samples follow.
inline void WriteWavHeader(std::FILE* f, int channels, int rate, uint32_t dataBytes) {
    std::fwrite("RIFF", 1, 4, f);
    WriteLe32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    WriteLe32(f, 16);
    WriteLe16(f, 1);
    WriteLe16(f, static_cast<uint16_t>(channels));
    WriteLe32(f, static_cast<uint32_t>(rate));
    WriteLe32(f, static_cast<uint32_t>(rate * channels * 2));
    WriteLe16(f, static_cast<uint16_t>(channels * 2));
    WriteLe16(f, 16);
    std::fwrite("data", 1, 4, f);
    WriteLe32(f, dataBytes);
}
