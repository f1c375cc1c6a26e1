// 16-bit PCM WAV files: the 44-byte header, little-endian words, and a
// reader of such files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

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

// The samples of a 16-bit PCM WAV file, interleaved by channel.
struct WavSound {
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;
    size_t Frames() const {
        return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0;
    }
};

// Reads a 16-bit PCM WAV file of one to eight channels; the chunks before
// "data" are walked, unknown ones skipped. A file that ends inside its data
// gives the whole frames it holds. False for anything else.
inline bool ReadWavFile(const char* path, WavSound* sound) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    const auto le32 = [](const unsigned char* b) {
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    };
    const auto le16 = [](const unsigned char* b) {
        return static_cast<uint16_t>(b[0] | b[1] << 8);
    };
    unsigned char head[12];
    if (std::fread(head, 1, 12, f) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    for (;;) {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, 8, f) != 8) return false;
        const uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || std::fread(fmt, 1, 16, f) != 16) return false;
            const uint16_t tag = le16(fmt), channels = le16(fmt + 2), bits = le16(fmt + 14);
            const uint32_t rate = le32(fmt + 4);
            if (tag != 1 || bits != 16 || channels < 1 || channels > 8 || rate < 1 ||
                rate > 1000000)
                return false;
            sound->channels = channels;
            sound->rate = static_cast<int>(rate);
            haveFormat = true;
            if (std::fseek(f, static_cast<long>(size - 16 + (size & 1)), SEEK_CUR) != 0)
                return false;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return false;
            // Read in pieces, so a size field larger than the file costs nothing.
            sound->samples.clear();
            const size_t frameBytes = static_cast<size_t>(sound->channels) * 2;
            std::vector<unsigned char> buffer(1 << 16);
            size_t left = size;
            while (left > 0) {
                const size_t want = left < buffer.size() ? left : buffer.size();
                const size_t got = std::fread(buffer.data(), 1, want, f);
                for (size_t i = 0; i + 1 < got; i += 2)
                    sound->samples.push_back(static_cast<int16_t>(le16(buffer.data() + i)));
                left -= got;
                if (got < want) break;
            }
            sound->samples.resize(sound->samples.size() / (frameBytes / 2) * (frameBytes / 2));
            return true;
        } else if (std::fseek(f, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) {
            return false;
        }
    }
}
