// Writes seed files for the audiodec fuzzer: streams of well-formed frame
// headers (Layers I to III, MPEG-1, MPEG-2 and MPEG-2.5, mono and stereo,
// joint stereo) with pseudo-random payloads, the same behind an ID3v2 tag
// and with junk between frames, and a WAV of tones for lame to encode.
// make_audiodec_seeds OUTDIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audiodec/stream_scan.h"

namespace {

// Shared generator state, seeded with 1 so every run writes the same files; each stream's payload
// depends on all bytes drawn before it, so adding or reordering seeds changes every later file.
uint32_t gRandom = 1;
// One linear congruential step; the byte returned is bits 16 to 23 of the new state, because the
// low bits of such a generator repeat with short periods.
uint8_t NextByte() {
    gRandom = gRandom * 1103515245u + 12345u;
    return static_cast<uint8_t>(gRandom >> 16);
}

// Success is judged by fopen and by fclose, where buffered bytes are flushed.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    return std::fclose(f) == 0;
}

// version bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5; layer 1..3.
std::vector<uint8_t> Stream(int version, int layer, int bitrateIndex, int freqBits, int mode,
                            int modeExt, int frames, bool junk) {
    // Both MPEG-2 (2) and MPEG-2.5 (0) use the lower-sampling-frequency row of the bitrate table.
    const int lsf = version != 3;
    const int rate = audiodec::kSampleRates[version][freqBits];
    const int r = audiodec::kBitrates[lsf][layer - 1][bitrateIndex];
    std::vector<uint8_t> out;
    for (int i = 0; i < frames; ++i) {
        // Padding alternates 0, 1, 0, 1, so both frame sizes of one setting appear.
        const int padding = i & 1;
        const int size = 4 + audiodec::FrameDataBytes(layer, lsf, r, rate, padding);
        const uint32_t header =
            0xFFE00000u | (uint32_t(version) << 19) | (uint32_t(4 - layer) << 17) | (1u << 16) |
            (uint32_t(bitrateIndex) << 12) | (uint32_t(freqBits) << 10) | (uint32_t(padding) << 9) |
            (uint32_t(mode) << 6) | (uint32_t(modeExt) << 4);
        // Most significant byte first, as the stream format requires.
        out.push_back(static_cast<uint8_t>(header >> 24));
        out.push_back(static_cast<uint8_t>(header >> 16));
        out.push_back(static_cast<uint8_t>(header >> 8));
        out.push_back(static_cast<uint8_t>(header));
        for (int k = 4; k < size; ++k) out.push_back(NextByte());
        // Junk follows the middle frame; masking with 0x7F keeps any 0xFF byte out of it, so no
        // sync word starts inside the junk.
        if (junk && i == frames / 2)
            for (int k = 0; k < 37; ++k) out.push_back(NextByte() & 0x7F);
    }
    return out;
}

// Little-endian, as RIFF fields are.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    struct Seed {
        const char* name;
        int version, layer, bitrate, freq, mode, modeExt, frames;
        bool junk;
    };
    // Fields follow Seed: version bits, layer, bitrate index, frequency bits, mode (3 mono, 2 dual
    // channel, 1 joint), mode extension, frame count, junk.
    const Seed seeds[] = {
        {"l1_stereo", 3, 1, 12, 0, 0, 0, 6, false},  {"l1_joint", 3, 1, 8, 1, 1, 2, 6, true},
        {"l2_stereo", 3, 2, 11, 0, 0, 0, 5, false},  {"l2_joint_lsf", 2, 2, 8, 1, 1, 1, 5, true},
        {"l2_mono_32k", 3, 2, 4, 2, 3, 0, 5, false}, {"l3_joint", 3, 3, 9, 0, 1, 3, 8, false},
        {"l3_mono", 3, 3, 5, 1, 3, 0, 8, true},      {"l3_lsf_joint", 2, 3, 8, 1, 1, 3, 8, false},
        {"l3_mpeg25", 0, 3, 6, 2, 0, 0, 8, false},   {"l3_dual", 3, 3, 10, 2, 2, 0, 6, false},
    };
    for (const Seed& s : seeds) {
        std::vector<uint8_t> bytes =
            Stream(s.version, s.layer, s.bitrate, s.freq, s.mode, s.modeExt, s.frames, s.junk);
        if (!Write(dir + "/" + s.name + ".mp3", bytes)) return 1;
        if (s.junk) {
            // The last four bytes are the tag's syncsafe size, 20, matching the 20 body bytes
            // pushed next; those are masked to 7 bits as well.
            std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
            for (int k = 0; k < 20; ++k) tagged.push_back(NextByte() & 0x7F);
            tagged.insert(tagged.end(), bytes.begin(), bytes.end());
            // sizeof counts the terminating NUL, so 10 bytes follow the frames.
            const char tag[] = "TAG title";
            tagged.insert(tagged.end(), tag, tag + sizeof(tag));
            if (!Write(dir + "/" + s.name + "_tagged.mp3", tagged)) return 1;
        }
    }

    // Half a second of two tones, for lame.
    const int rate = 44100, frames = rate / 2;
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F'};
    // RIFF size is 36 header bytes after this field plus the data: 36 + 22050 * 4 = 88236.
    Put32(wav, 36 + frames * 4);
    for (char c : std::string("WAVEfmt ")) wav.push_back(static_cast<uint8_t>(c));
    Put32(wav, 16);
    // PCM format tag 1 in the low half, 2 channels in the high half.
    Put32(wav, 1 | (2u << 16));
    Put32(wav, rate);
    // Byte rate 44100 * 4 = 176400; then block align 4 and 16 bits a sample.
    Put32(wav, rate * 4);
    Put32(wav, 4 | (16u << 16));
    for (char c : std::string("data")) wav.push_back(static_cast<uint8_t>(c));
    Put32(wav, frames * 4);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Left is 330 Hz at 12000 fading by exp(-2t), down to about 4400 at half a second; right
        // mixes 3520 Hz and 12000 Hz, peaking under 11000, inside the int16 range.
        const auto l =
            static_cast<int16_t>(12000 * std::sin(2 * M_PI * 330 * t) * std::exp(-2 * t));
        const auto r = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 3520 * t) +
                                            2000 * std::sin(2 * M_PI * 12000 * t));
        // Interleaved left then right, little-endian; the cast to uint16_t shifts the bit pattern
        // of negative samples.
        wav.push_back(static_cast<uint8_t>(l));
        wav.push_back(static_cast<uint8_t>(static_cast<uint16_t>(l) >> 8));
        wav.push_back(static_cast<uint8_t>(r));
        wav.push_back(static_cast<uint8_t>(static_cast<uint16_t>(r) >> 8));
    }
    return Write(dir + "/tones.wav", wav) ? 0 : 1;
}
