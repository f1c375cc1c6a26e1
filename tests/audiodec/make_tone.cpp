// Writes a 16-bit PCM WAV of steady tones for the test streams:
// make_tone OUT.wav CHANNELS SECONDS RATE [SILENT_SECONDS] (left 440 Hz,
// right 660 Hz), optionally followed by digital silence.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/wav/wav_file.h"

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) return 2;
    const int channels = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    const int rate = std::atoi(argv[4]);
    const double silent = argc == 6 ? std::atof(argv[5]) : 0.0;
    const int frames = static_cast<int>(seconds * rate);
    const int total = frames + static_cast<int>(silent * rate);
    std::vector<int16_t> pcm(static_cast<size_t>(total * channels));
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        pcm[static_cast<size_t>(i * channels)] =
            static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440 * t));
        if (channels == 2)
            pcm[static_cast<size_t>(i * 2 + 1)] =
                static_cast<int16_t>(7000 * std::sin(2 * M_PI * 660 * t));
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    WriteWavHeader(f, channels, rate, dataBytes);
    std::fwrite(pcm.data(), 2, pcm.size(), f);
    std::fclose(f);
    return 0;
}
