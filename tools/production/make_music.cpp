// Writes ~30 s of music-like 44.1 kHz stereo PCM as a WAV: chords of notes
// with harmonics and decaying envelopes, a bass line, noisy percussion and
// different left/right mixes. make_music OUT.wav [SECONDS]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/wav/wav_file.h"

namespace {

double NoteHz(int semitone) {
    return 220.0 * std::pow(2.0, semitone / 12.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 30.0;
    const int rate = 44100;
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> left(frames), right(frames);

    const int chords[4][4] = {{0, 4, 7, 12}, {-3, 0, 4, 9}, {-7, -3, 0, 5}, {-5, -1, 2, 7}};
    const double beat = 0.5;
    uint32_t noise = 12345;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const int bar = static_cast<int>(t / (4 * beat)) % 4;
        const double inBeat = std::fmod(t, beat);
        const int beatIndex = static_cast<int>(t / beat);
        double l = 0, r = 0;
        // Chord pad with harmonics and a slow attack, each voice panned.
        for (int v = 0; v < 4; ++v) {
            const double f = NoteHz(chords[bar][v]);
            const double env = 0.6 + 0.4 * std::sin(2 * M_PI * 0.25 * t + v);
            double s = 0;
            for (int h = 1; h <= 6; ++h) s += std::sin(2 * M_PI * f * h * t + 0.3 * h) / (h * h);
            const double pan = (v + 0.5) / 4.0;
            l += s * env * (1 - pan) * 0.12;
            r += s * env * pan * 0.12;
        }
        // Plucked melody note per beat with a decaying envelope.
        const int melody[8] = {12, 16, 19, 24, 19, 16, 14, 11};
        const double fm = NoteHz(melody[beatIndex % 8] + chords[bar][0]);
        const double pluck = std::exp(-inBeat * 6.0);
        double m = 0;
        for (int h = 1; h <= 8; ++h)
            m += std::sin(2 * M_PI * fm * h * t) * std::exp(-inBeat * h * 1.5) / h;
        l += m * pluck * 0.18;
        r += m * pluck * 0.10;
        // Bass.
        const double fb = NoteHz(chords[bar][0] - 24);
        const double bass = std::sin(2 * M_PI * fb * t) + 0.3 * std::sin(4 * M_PI * fb * t);
        l += bass * 0.15;
        r += bass * 0.15;
        // Hi-hat noise on off-beats, snare-like burst every second beat.
        noise = noise * 1664525u + 1013904223u;
        const double white = (static_cast<double>(noise >> 8) / 8388608.0) - 1.0;
        const double hat = std::fmod(t + beat / 2, beat) < 0.04
                               ? std::exp(-std::fmod(t + beat / 2, beat) * 80)
                               : 0;
        const double snare = (beatIndex % 2 == 1) ? std::exp(-inBeat * 25) : 0;
        l += white * (hat * 0.06 + snare * 0.12);
        r += white * (hat * 0.09 + snare * 0.10);
        left[i] = static_cast<float>(l);
        right[i] = static_cast<float>(r);
    }

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    const uint32_t dataBytes = static_cast<uint32_t>(frames * 4);
    WriteWavHeader(f, 2, rate, dataBytes);
    for (size_t i = 0; i < frames; ++i) {
        const auto clip = [](float v) {
            const float s = v * 32767.0f;
            return static_cast<int16_t>(s > 32767.0f ? 32767 : s < -32768.0f ? -32768 : s);
        };
        WriteLe16(f, static_cast<uint16_t>(clip(left[i])));
        WriteLe16(f, static_cast<uint16_t>(clip(right[i])));
    }
    std::fclose(f);
    return 0;
}
