// The time layout of the production's music, "Mirador 77": 88 bars at 125
// beats a minute, 44.1 kHz, and its sections. The timeline's beats fall on
// these sample positions; make_music writes to them and music_report and the
// tests read by them.
#pragma once

#include <cstddef>

namespace music {

constexpr int kRate = 44100;

// Sample frames as seconds, and seconds as whole frames.
constexpr float Seconds(double frames) {
    return static_cast<float>(frames) / kRate;
}
constexpr int Frames(float seconds) {
    return static_cast<int>(seconds * kRate);
}
constexpr int kBeat = 21168;  // 125 beats a minute: 480 ms
constexpr int kStep = kBeat / 4;
constexpr int kBar = 4 * kBeat;
constexpr int kBars = 88;
// The end of the timeline: the end of the last bar (168.96 s).
constexpr size_t kLength = static_cast<size_t>(kBars) * kBar;
// The MP3 encoder and decoder together delay the sound by this many samples;
// the written music starts that much earlier so that decoded beats fall on
// the timeline's beats.
constexpr int kCodecDelay = 1105;

enum Section { kIntro, kBuild, kMain, kGreetings, kBreak, kFinale, kEnd, kSectionCount };

struct SectionSpan {
    const char* name;
    int firstBar, endBar;  // endBar is the first bar after the section
};

constexpr SectionSpan kSections[kSectionCount] = {
    {"intro", 0, 8},   {"build", 8, 16},   {"main", 16, 32}, {"greetings", 32, 48},
    {"break", 48, 56}, {"finale", 56, 80}, {"end", 80, 88},
};

constexpr Section SectionOf(int bar) {
    for (int s = 0; s < kSectionCount; ++s)
        if (bar < kSections[s].endBar) return static_cast<Section>(s);
    return kEnd;
}

// The bar's position in its section.
constexpr int BarInSection(int bar) {
    return bar - kSections[SectionOf(bar)].firstBar;
}

constexpr size_t BarStart(int bar) {
    return static_cast<size_t>(bar) * kBar;
}

}  // namespace music
