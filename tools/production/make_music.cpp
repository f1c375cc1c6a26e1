// Composes and synthesises the production's music, "Mirador 77", as 44.1 kHz
// 16-bit stereo: drums, bass, leads, pads, arpeggios, bells and effects over
// 88 bars at 125 beats a minute, mastered below full scale.
// make_music OUT.wav [SECONDS]: with SECONDS, only the piece's beginning.
//
// One beat is 21,168 samples (480 ms): 60 timeline units at the production's
// rate of 0.125 units a millisecond. The sections (music_layout.h):
//   intro 0-7       pads open up, a soft arpeggio; hats at the end
//   build 8-15      kick and pulsing bass, claps from bar 12, a riser into 16
//   main 16-31      the theme (A minor: Am F C G), saw lead, rolling octave bass;
//                   the second time a third below it too, the bass off the beat
//   greetings 32-47 D minor (Bb C Am Dm), a syncopated acid bass, a square lead,
//                   bells; the second time running bass and a third voice
//   break 48-55     pads and lead echoes, no drums; a snare roll into 56
//   finale 56-79    a tone up (B minor), a wide bright lead, harder drums,
//                   rides and bells; the climax over 72-79 with the theme in
//                   octaves, strings and the arpeggio
//   end 80-87       no drums; an outro over 80-83, one last chord with a
//                   crash on bar 84, ringing out to silence before bar 87
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/production/music_drums.h"
#include "tools/production/music_layout.h"
#include "tools/production/music_voices.h"
#include "tools/production/synth.h"
#include "tools/wav/wav_file.h"

namespace {

using namespace music;
using synth::Stereo;

size_t At(int bar, int step) {
    return BarStart(bar) + static_cast<size_t>(step) * kStep;
}

// The bar of the last chord and the first bar that is silent again.
constexpr int kLastChordBar = 84;
constexpr int kSilentBar = 87;
// The greetings are in D minor, a fourth up; the finale is a tone above the
// theme's A minor.
constexpr int kGreetingsKey = 5;
constexpr int kFinaleKey = 2;

// ---- Harmony ----

const Chord kAm{33, {57, 60, 64, 69}, {69, 72, 76}};
const Chord kF{29, {57, 60, 65, 69}, {65, 69, 72}};
const Chord kC{36, {55, 60, 64, 67}, {67, 72, 76}};
const Chord kG{31, {55, 59, 62, 67}, {67, 71, 74}};
const Chord kEm{28, {55, 59, 64, 67}, {64, 67, 71}};
const Chord kDm{38, {57, 62, 65, 69}, {62, 65, 69}};
const Chord kE{28, {56, 59, 64, 68}, {64, 68, 71}};
const Chord kA{33, {57, 61, 64, 69}, {69, 73, 76}};
const Chord kFsSus{30, {54, 59, 61, 66}, {66, 71, 73}};
const Chord kFs{30, {54, 58, 61, 66}, {66, 70, 73}};

const Chord* const kTheme[4] = {&kAm, &kF, &kC, &kG};
const Chord* const kAnswer[4] = {&kF, &kG, &kEm, &kAm};

Chord ChordOf(int bar) {
    static const Chord* const pause[8] = {&kDm, &kAm, &kF, &kC, &kDm, &kAm, &kG, &kE};
    static const Chord* const ending[4] = {&kG, &kA, &kFsSus, &kFs};
    const int i = BarInSection(bar);
    switch (SectionOf(bar)) {
        case kGreetings:
            return kAnswer[bar % 4]->Up(kGreetingsKey);
        case kBreak:
            // The last bar is the new key's dominant.
            return i == 7 ? pause[i]->Up(kFinaleKey) : *pause[i];
        case kFinale:
            return (i >= 8 && i < 16 ? *kAnswer[bar % 4] : *kTheme[bar % 4]).Up(kFinaleKey);
        case kEnd:
            return i < 4 ? *ending[i] : kAm.Up(kFinaleKey);
        default:
            return *kTheme[bar % 4];
    }
}

// ---- Melodies: start step within the bar, MIDI note, length in steps ----

struct Note {
    int bar, step, note, length;
};

// The theme over Am F C G Am F C G.
const Note kThemeA[] = {
    {0, 0, 76, 6},  {0, 6, 74, 2},  {0, 8, 72, 4}, {0, 12, 74, 4}, {1, 0, 72, 6}, {1, 6, 69, 2},
    {1, 8, 72, 4},  {1, 12, 77, 4}, {2, 0, 76, 6}, {2, 6, 79, 2},  {2, 8, 76, 4}, {2, 12, 74, 2},
    {2, 14, 72, 2}, {3, 0, 74, 8},  {3, 8, 71, 4}, {3, 12, 67, 4}, {4, 0, 76, 6}, {4, 6, 74, 2},
    {4, 8, 72, 4},  {4, 12, 76, 4}, {5, 0, 81, 6}, {5, 6, 79, 2},  {5, 8, 77, 4}, {5, 12, 76, 4},
    {6, 0, 79, 4},  {6, 4, 76, 4},  {6, 8, 72, 4}, {6, 12, 74, 4}, {7, 0, 71, 4}, {7, 4, 74, 4},
    {7, 8, 79, 8},
};

// The theme's second time: its last two bars climb instead of falling.
const Note kThemeA2[] = {
    {0, 0, 76, 6},  {0, 6, 74, 2},  {0, 8, 72, 4}, {0, 12, 74, 4}, {1, 0, 72, 6},  {1, 6, 69, 2},
    {1, 8, 72, 4},  {1, 12, 77, 4}, {2, 0, 76, 6}, {2, 6, 79, 2},  {2, 8, 76, 4},  {2, 12, 74, 2},
    {2, 14, 72, 2}, {3, 0, 74, 8},  {3, 8, 71, 4}, {3, 12, 67, 4}, {4, 0, 76, 6},  {4, 6, 74, 2},
    {4, 8, 72, 4},  {4, 12, 76, 4}, {5, 0, 81, 6}, {5, 6, 79, 2},  {5, 8, 77, 4},  {5, 12, 76, 4},
    {6, 0, 79, 3},  {6, 3, 81, 3},  {6, 6, 84, 2}, {6, 8, 83, 4},  {6, 12, 79, 4}, {7, 0, 81, 4},
    {7, 4, 83, 4},  {7, 8, 86, 8},
};

// The greetings' tune over F G Em Am F G Em Am: syncopated, higher.
const Note kAnswerB[] = {
    {0, 0, 72, 3}, {0, 3, 69, 3},  {0, 6, 72, 2},  {0, 8, 77, 4},  {0, 12, 76, 4}, {1, 0, 74, 3},
    {1, 3, 71, 3}, {1, 6, 74, 2},  {1, 8, 79, 6},  {1, 14, 77, 2}, {2, 0, 76, 4},  {2, 4, 79, 4},
    {2, 8, 83, 3}, {2, 11, 81, 3}, {2, 14, 79, 2}, {3, 0, 81, 8},  {3, 8, 76, 4},  {3, 12, 72, 4},
    {4, 0, 77, 3}, {4, 3, 76, 3},  {4, 6, 72, 2},  {4, 8, 69, 4},  {4, 12, 72, 4}, {5, 0, 74, 3},
    {5, 3, 79, 3}, {5, 6, 83, 2},  {5, 8, 86, 6},  {5, 14, 84, 2}, {6, 0, 83, 4},  {6, 4, 79, 4},
    {6, 8, 76, 4}, {6, 12, 79, 4}, {7, 0, 81, 12}, {7, 12, 76, 4},
};

// Long notes for the break over Dm Am F C Dm Am G, answered by the delay.
const Note kBreakTune[] = {
    {0, 0, 77, 12}, {0, 12, 76, 4}, {1, 0, 72, 16}, {2, 0, 72, 8},  {2, 8, 77, 4}, {2, 12, 79, 4},
    {3, 0, 76, 16}, {4, 0, 81, 12}, {4, 12, 79, 4}, {5, 0, 76, 16}, {6, 0, 74, 8}, {6, 8, 79, 8},
};

// The outro over G A F#sus4 F#.
const Note kOutro[] = {
    {0, 0, 74, 8},  {0, 8, 71, 4}, {0, 12, 74, 4}, {1, 0, 76, 8},  {1, 8, 73, 4},
    {1, 12, 69, 4}, {2, 0, 71, 8}, {2, 8, 73, 8},  {3, 0, 70, 10},
};

// The last chord: B minor over four octaves.
const int kLastChord[] = {35, 47, 54, 59, 62, 66, 71, 74, 78};

template <size_t N>
void PlayTune(Buses* b, const Note (&notes)[N], int firstBar, int transpose, float velocity,
              LeadVoice voice, float octaveMix) {
    for (const Note& m : notes)
        Lead(b, At(firstBar + m.bar, m.step), m.length * kStep - kStep / 4, m.note + transpose,
             velocity, voice, octaveMix);
}

// The note two steps of the A minor scale below `note` (a third under it);
// a note outside the scale goes down a minor third.
int ThirdBelow(int note) {
    static const int kScale[7] = {0, 2, 3, 5, 7, 8, 10};
    const int pc = ((note - 9) % 12 + 12) % 12;
    for (int d = 0; d < 7; ++d)
        if (kScale[d] == pc) {
            const int down = (d + 5) % 7;  // two degrees down
            int interval = kScale[d] - kScale[down];
            if (interval <= 0) interval += 12;
            return note - interval;
        }
    return note - 3;
}

// The tune a third below, for a second voice.
template <size_t N>
void PlayHarmony(Buses* b, const Note (&notes)[N], int firstBar, int transpose, float velocity,
                 LeadVoice voice) {
    for (const Note& m : notes)
        Lead(b, At(firstBar + m.bar, m.step), m.length * kStep - kStep / 4,
             ThirdBelow(m.note) + transpose, velocity, voice, 0.0f);
}

// ---- The score, section by section ----

class Score {
public:
    explicit Score(Buses* b) : b_(b) {}

    void Write() {
        for (int bar = 0; bar < kBars; ++bar) {
            switch (SectionOf(bar)) {
                case kIntro:
                    Intro(bar);
                    break;
                case kBuild:
                    Build(bar);
                    break;
                case kMain:
                    Main(bar);
                    break;
                case kGreetings:
                    Greetings(bar);
                    break;
                case kBreak:
                    Break(bar);
                    break;
                case kFinale:
                    Finale(bar);
                    break;
                default:
                    End(bar);
                    break;
            }
        }
        PlayTune(b_, kThemeA, 16, 0, 0.8f, LeadVoice::kSaw, 0.0f);
        PlayTune(b_, kThemeA2, 24, 0, 0.85f, LeadVoice::kSaw, 0.7f);
        PlayHarmony(b_, kThemeA2, 24, 0, 0.5f, LeadVoice::kSaw);
        // The greetings' tune sits a fifth lower than it is written.
        PlayTune(b_, kAnswerB, 32, kGreetingsKey - 12, 0.8f, LeadVoice::kSquare, 0.3f);
        PlayTune(b_, kAnswerB, 40, kGreetingsKey - 12, 0.85f, LeadVoice::kSquare, 1.0f);
        PlayHarmony(b_, kAnswerB, 40, kGreetingsKey - 12, 0.5f, LeadVoice::kSquare);
        PlayTune(b_, kBreakTune, 48, -12, 0.75f, LeadVoice::kSaw, 0.0f);
        PlayTune(b_, kThemeA, 56, kFinaleKey, 0.8f, LeadVoice::kSuper, 0.6f);
        PlayTune(b_, kAnswerB, 64, kFinaleKey, 0.8f, LeadVoice::kSuper, 0.8f);
        PlayTune(b_, kThemeA2, 72, kFinaleKey, 0.85f, LeadVoice::kSuper, 1.0f);
        PlayTune(b_, kThemeA2, 72, kFinaleKey - 12, 0.55f, LeadVoice::kSaw, 0.5f);
        PlayTune(b_, kOutro, 80, 0, 0.6f, LeadVoice::kSaw, 0.0f);

        Riser(&b_->fx, &b_->reverbSend, BarStart(8), 2, 0.7f);
        Riser(&b_->fx, &b_->reverbSend, BarStart(16), 4, 1.0f);
        Riser(&b_->fx, &b_->reverbSend, BarStart(56), 2, 1.2f);
        Riser(&b_->fx, &b_->reverbSend, BarStart(72), 2, 0.8f);

        const size_t last = BarStart(kLastChordBar);
        FinalChord(b_, last, kLastChord, static_cast<int>(std::size(kLastChord)), 1.3f);
        music::Crash(&b_->fx, &b_->reverbSend, last, 1.4f, 5.5f);
        Impact(&b_->fx, &b_->reverbSend, last, 1.2f);
    }

    const std::vector<size_t>& Kicks() const { return kicks_; }

private:
    void KickAt(size_t at, float velocity, float drive = 1.6f) {
        Kick(&b_->drums, at, velocity, drive);
        kicks_.push_back(at);
    }
    void Clap(size_t at, float velocity) { Snare(&b_->drums, &b_->reverbSend, at, velocity, true); }
    void PadBar(int bar, const Chord& chord, float level, float from, float to) {
        Pad(b_, At(bar, 0), kBar - kStep / 2, chord, level, from, to, 0.9f);
    }
    // Sixteenths over the chord tones, up and down.
    void Arpeggio(int bar, const Chord& chord, float level, float cutoff) {
        static const int pattern[16] = {0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 2, 1, 0};
        for (int step = 0; step < 16; ++step) {
            const int p = pattern[step];
            Pluck(b_, At(bar, step), chord.tones[p % 3] + 12 * (p / 3),
                  level * (step % 4 == 0 ? 1.0f : 0.7f), cutoff, step % 2 ? 0.4f : -0.4f);
        }
    }
    // The greetings' counter-line: bells on a 3-3-2 rhythm, climbing.
    void Bells(int bar, const Chord& chord, float level, int transpose) {
        static const int steps[6] = {0, 3, 6, 8, 11, 14};
        static const int tones[6] = {0, 1, 2, 3, 2, 4};
        for (int k = 0; k < 6; ++k) {
            const int t = tones[k];
            Bell(b_, At(bar, steps[k]), chord.tones[t % 3] + transpose + 12 * (t / 3),
                 level * (k == 0 ? 1.0f : 0.75f), k % 2 ? 0.55f : -0.55f);
        }
    }
    void Crash(size_t at, float velocity) {
        music::Crash(&b_->fx, &b_->reverbSend, at, velocity, 3.0f);
    }
    // Sixteenth snares rising over the second half of the bar.
    void SnareFill(int bar, float level) {
        for (int step = 8; step < 16; ++step)
            Snare(&b_->drums, &b_->reverbSend, At(bar, step),
                  level * (0.35f + 0.08f * static_cast<float>(step - 8)), false);
    }
    void TomFill(int bar, int base) {
        static const int notes[4] = {7, 4, 0, -3};
        for (int k = 0; k < 4; ++k) {
            Tom(&b_->drums, &b_->reverbSend, At(bar, 12 + k), base + notes[k], 0.75f);
        }
    }

    void Intro(int bar) {
        const int i = BarInSection(bar);
        const Chord chord = ChordOf(bar);
        const float from = 250.0f + 170.0f * static_cast<float>(i);
        PadBar(bar, chord, 1.0f, from, from + 450.0f);
        // A low drone under the second half.
        if (i >= 4) Bass(&b_->bass, At(bar, 0), kBar - kStep, chord.bass + 12, 0.55f, 0.05f);
        if (i >= 2) Arpeggio(bar, chord, 0.3f + 0.03f * static_cast<float>(i), 700.0f + 250.0f * i);
        if (i >= 6)
            for (int step = 2; step < 16; step += 4) Hat(&b_->drums, At(bar, step), 0.45f, false);
    }

    void Build(int bar) {
        const int i = BarInSection(bar);
        const Chord chord = ChordOf(bar);
        PadBar(bar, chord, 1.0f, 900.0f, 1500.0f + 100.0f * static_cast<float>(i));
        Arpeggio(bar, chord, 0.35f, 1800.0f + 150.0f * i);
        // The kick stops half way through the last bar for the roll.
        for (int beat = 0; beat < (i == 7 ? 2 : 4); ++beat)
            KickAt(At(bar, beat * 4), 0.8f + 0.025f * static_cast<float>(i));
        for (int step = 0; step < 16; step += 2)
            Bass(&b_->bass, At(bar, step), kStep * 3 / 2, chord.bass + 12, 0.8f,
                 0.12f + 0.06f * static_cast<float>(i));
        for (int step = 0; step < 16; ++step) {
            const bool offbeat = step % 4 == 2;
            if (i < 4 && offbeat) Hat(&b_->drums, At(bar, step), 0.5f, false);
            if (i >= 4) Hat(&b_->drums, At(bar, step), offbeat ? 0.45f : 0.2f, false);
        }
        if (i >= 4 && i < 7)
            for (int step : {4, 12}) Clap(At(bar, step), 0.7f);
        if (i == 6)
            for (int step = 0; step < 16; step += 4)
                Snare(&b_->drums, &b_->reverbSend, At(bar, step + 2), 0.3f, false);
        if (i == 7) {
            // Eighths, then sixteenths: the roll into the main part.
            for (int step = 0; step < 8; step += 2)
                Snare(&b_->drums, &b_->reverbSend, At(bar, step), 0.4f + 0.03f * step, false);
            SnareFill(bar, 1.0f);
        }
    }

    // Four on the floor with claps on two and four.
    void Backbeat(int bar, float kick, float clap, float drive = 1.6f) {
        for (int beat = 0; beat < 4; ++beat) KickAt(At(bar, beat * 4), kick, drive);
        for (int step : {4, 12}) Clap(At(bar, step), clap);
    }

    void Main(int bar) {
        const int i = BarInSection(bar);
        const Chord chord = ChordOf(bar);
        const bool second = i >= 8;
        PadBar(bar, chord, 1.0f, 900.0f, 1800.0f);
        Backbeat(bar, 1.0f, 0.8f);
        for (int step = 0; step < 16; ++step) {
            if (!second && step % 4 == 2)
                Hat(&b_->drums, At(bar, step), 0.42f, true);
            else
                Hat(&b_->drums, At(bar, step),
                    step % 4 == 2 ? 0.42f
                    : step % 2    ? 0.2f
                                  : 0.3f,
                    false);
        }
        if (!second) {
            // The rolling octave bass.
            for (int step = 0; step < 16; step += 2)
                Bass(&b_->bass, At(bar, step), kStep * 3 / 2,
                     chord.bass + 12 + (step % 4 == 2 ? 12 : 0), 0.85f, 0.55f);
        } else {
            // The second time round: the bass off the beat, ghost snares and
            // the arpeggio.
            for (int step : {2, 3, 6, 7, 10, 11, 14, 15})
                Bass(&b_->bass, At(bar, step), kStep * 3 / 4, chord.bass + 12 + (step % 2 ? 12 : 0),
                     0.8f, 0.7f);
            Bass(&b_->bass, At(bar, 0), kStep, chord.bass, 0.5f, 0.2f);
            for (int step : {7, 10})
                Snare(&b_->drums, &b_->reverbSend, At(bar, step), 0.25f, false);
            Arpeggio(bar, chord, 0.38f, 2600.0f);
        }
        if (i == 0 || i == 8) Crash(At(bar, 0), 1.0f);
        if (i == 7) {
            KickAt(At(bar, 14), 0.7f);
            SnareFill(bar, 0.6f);
        }
        if (i == 15) TomFill(bar, 50);
    }

    void Greetings(int bar) {
        const int i = BarInSection(bar);
        const Chord chord = ChordOf(bar);
        const bool second = i >= 8;
        PadBar(bar, chord, second ? 0.9f : 0.7f, 600.0f, 1300.0f);
        Backbeat(bar, 1.0f, 0.75f);
        // Shakers pushing the last sixteenth of every beat, rims off the beat.
        for (int step = 0; step < 16; ++step)
            Shaker(&b_->drums, At(bar, step), step % 4 == 3 ? 0.6f : step % 4 == 1 ? 0.35f : 0.2f);
        for (int step : {3, 6, 11}) Rim(&b_->drums, At(bar, step), 0.5f, 0.35f);
        if (i % 2 == 1) Rim(&b_->drums, At(bar, 15), 0.35f, -0.35f);
        if (second && i % 2 == 1) Clap(At(bar, 15), 0.4f);
        if (!second) {
            // The acid bass: a 3-3-2 figure with octave jumps and accents.
            static const int steps[7] = {0, 3, 6, 8, 10, 11, 14};
            static const int octave[7] = {0, 0, 12, 0, 12, 7, 12};
            static const int length[7] = {2, 2, 2, 1, 1, 2, 2};
            for (int k = 0; k < 7; ++k)
                AcidBass(&b_->bass, At(bar, steps[k]), length[k] * kStep - kStep / 4,
                         chord.bass + 12 + octave[k], 0.42f, k == 0 || k == 3 ? 1.0f : 0.45f);
            Bells(bar, chord, 0.32f, 12);
        } else {
            // Then running sixteenths, every third one accented and up.
            for (int step = 0; step < 16; ++step) {
                const bool accent = step % 3 == 0;
                AcidBass(&b_->bass, At(bar, step), kStep * 3 / 4,
                         chord.bass + 12 + (accent ? 12 : 0), 0.36f, accent ? 0.9f : 0.3f);
            }
            Bells(bar, chord, 0.28f, 24);
        }
        if (i == 0 || i == 8) Crash(At(bar, 0), 0.9f);
        if (i == 7) TomFill(bar, 52);
        if (i == 15) SnareFill(bar, 0.8f);
    }

    void Break(int bar) {
        const int i = BarInSection(bar);
        const Chord chord = ChordOf(bar);
        const float from = 600.0f + 100.0f * static_cast<float>(i);
        Pad(b_, At(bar, 0), kBar - kStep / 2, chord, 1.25f, from, from * 3.0f, 1.2f);
        Bass(&b_->bass, At(bar, 0), kBar - kStep, chord.bass + 12, 0.5f, 0.02f);
        // Echoes of the arpeggio: two bells a bar, high up.
        for (int beat = 0; beat < 4; beat += 2)
            Bell(b_, At(bar, beat * 4 + 2), chord.tones[(bar + beat) % 3] + 12, 0.3f,
                 beat ? 0.6f : -0.6f);
        if (i == 6)
            for (int step = 0; step < 16; step += 4)
                Snare(&b_->drums, &b_->reverbSend, At(bar, step), 0.25f + 0.04f * step, false);
        if (i == 7) {
            for (int step = 0; step < 8; step += 2)
                Snare(&b_->drums, &b_->reverbSend, At(bar, step), 0.45f + 0.03f * step, false);
            SnareFill(bar, 1.0f);
            Arpeggio(bar, chord, 0.35f, 2400.0f);
        }
    }

    void Finale(int bar) {
        const int i = BarInSection(bar);
        const Chord chord = ChordOf(bar);
        const bool climax = i >= 16;
        PadBar(bar, chord, 1.0f, 1400.0f, climax ? 3400.0f : 2600.0f);
        Backbeat(bar, 1.05f, 0.8f, 2.4f);
        // Snare layered under the claps.
        for (int step : {4, 12}) Snare(&b_->drums, &b_->reverbSend, At(bar, step), 0.5f, false);
        for (int step = 0; step < 16; ++step) {
            if (step % 4 == 2)
                Hat(&b_->drums, At(bar, step), 0.6f, true);
            else
                Hat(&b_->drums, At(bar, step), step % 2 ? 0.35f : 0.5f, false);
            if (i >= 8 && step % 2 == 0) Ride(&b_->drums, &b_->reverbSend, At(bar, step), 0.6f);
        }
        // Galloping bass: root, octave, root on every beat.
        for (int beat = 0; beat < 4; ++beat) {
            const int at = beat * 4;
            Bass(&b_->bass, At(bar, at), kStep * 3 / 2, chord.bass + 12, 0.65f, 0.8f);
            Bass(&b_->bass, At(bar, at + 2), kStep * 3 / 4, chord.bass + 24, 0.5f, 1.0f);
            Bass(&b_->bass, At(bar, at + 3), kStep * 3 / 4, chord.bass + 12, 0.5f, 1.0f);
        }
        if (i >= 8) Bells(bar, chord, 0.3f, 12);
        if (climax) {
            Arpeggio(bar, chord, 0.34f, 4200.0f);
            // Strings an octave above the pads.
            Pad(b_, At(bar, 0), kBar - kStep / 2, chord.Up(12), 0.65f, 2500.0f, 5000.0f, 0.6f);
        }
        if (i % 8 == 0 || i == 20) Crash(At(bar, 0), 1.1f);
        if (i == 7) TomFill(bar, 53);
        if (i == 15) SnareFill(bar, 0.9f);
        if (i == 23) {
            SnareFill(bar, 1.1f);
            TomFill(bar, 55);
        }
    }

    void End(int bar) {
        const int i = BarInSection(bar);
        if (i >= 4) return;  // the last chord is written once, after the bars
        const Chord chord = ChordOf(bar);
        const float from = 2200.0f - 350.0f * static_cast<float>(i);
        Pad(b_, At(bar, 0), kBar - kStep / 2, chord, 1.1f, from, from * 0.6f, 0.35f);
        // The arpeggio thins out: every step, then every other, then beats.
        const int every = i < 2 ? 1 : i == 2 ? 2 : 4;
        static const int pattern[16] = {0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 2, 1, 0};
        for (int step = 0; step < 16; step += every) {
            const int p = pattern[step];
            Pluck(b_, At(bar, step), chord.tones[p % 3] + 12 * (p / 3),
                  (0.42f - 0.06f * static_cast<float>(i)) * (step % 4 == 0 ? 1.0f : 0.7f),
                  2400.0f - 300.0f * static_cast<float>(i), step % 2 ? 0.4f : -0.4f);
        }
        Bass(&b_->bass, At(bar, 0), kBar - kStep, chord.bass + 12, 0.6f, 0.1f);
        if (i == 0) Crash(At(bar, 0), 0.9f);
    }

    Buses* b_;
    std::vector<size_t> kicks_;
};

// ---- Mixing and mastering ----

// The pads and the bass duck under every kick.
std::vector<float> Ducking(size_t frames, const std::vector<size_t>& kicks) {
    std::vector<float> gain(frames, 1.0f);
    for (size_t k : kicks)
        for (size_t i = 0; i < static_cast<size_t>(kBeat) && k + i < frames; ++i) {
            const float g = 1.0f - 0.45f * std::exp(-Seconds(i) * 9.0f);
            gain[k + i] = std::min(gain[k + i], g);
        }
    return gain;
}

// The level of each section against the main part, in dB, eased over 50 ms
// at every change; the piece fades to silence over the bars after the last
// chord.
std::vector<float> Dynamics(size_t frames) {
    auto levelOf = [](int bar) {
        const int i = BarInSection(bar);
        switch (SectionOf(bar)) {
            case kIntro:
                return 0.0f;
            case kBuild:
                return -1.5f + 0.2f * static_cast<float>(i);
            case kMain:
                return 0.0f;
            case kGreetings:
                return 0.5f;
            case kBreak:
                return -0.5f;
            case kFinale:
                return i >= 16 ? 3.0f : 1.5f;
            default:
                // The outro falls away before the last chord.
                return bar < kLastChordBar ? -2.5f * static_cast<float>(i) : 3.0f;
        }
    };
    std::vector<float> gain(frames, 0.0f);
    float level = levelOf(0);
    const float ease = 1.0f - std::exp(-1.0f / (0.05f * kRate));
    for (size_t i = 0; i < frames; ++i) {
        const int bar = std::min(kBars - 1, static_cast<int>(i / kBar));
        level += ease * (levelOf(bar) - level);
        gain[i] = std::pow(10.0f, level / 20.0f);
    }
    // After the last chord: a raised-cosine fade from bar 85 to silence a
    // little before bar 87, under the chord's own decay.
    const size_t fadeFrom = BarStart(kLastChordBar + 1);
    const size_t fadeTo = BarStart(kSilentBar) - kRate / 8;
    for (size_t i = fadeFrom; i < frames; ++i) {
        const float s = i >= fadeTo ? 1.0f : Seconds(i - fadeFrom) / Seconds(fadeTo - fadeFrom);
        gain[i] *= 0.5f + 0.5f * std::cos(synth::kPi * s);
    }
    return gain;
}

// A look-ahead peak limiter: the gain falls smoothly before each peak that
// would pass the ceiling and recovers slowly after it.
void Limit(Stereo* s, float ceiling) {
    const size_t n = s->Size();
    const size_t window = kRate / 200;  // 5 ms
    std::vector<float> hold(n, 1.0f);
    for (size_t i = 0; i < n; ++i) {
        const float peak = std::max(std::fabs(s->left[i]), std::fabs(s->right[i]));
        if (peak <= ceiling) continue;
        const float need = ceiling / peak;
        for (size_t k = i + 1 >= window ? i + 1 - window : 0; k <= i; ++k)
            hold[k] = std::min(hold[k], need);
    }
    const float release = 1.0f - std::exp(-1.0f / (0.12f * kRate));
    float recovered = 1.0f;
    for (size_t i = 0; i < n; ++i) {
        recovered = std::min(hold[i], recovered + release * (1.0f - recovered));
        hold[i] = recovered;
    }
    // A moving average over the window ends at or below each peak's need.
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += hold[i];
        if (i >= window) sum -= hold[i - window];
        const float g = static_cast<float>(sum / static_cast<double>(std::min(i + 1, window)));
        s->left[i] = std::clamp(s->left[i] * g, -ceiling, ceiling);
        s->right[i] = std::clamp(s->right[i] * g, -ceiling, ceiling);
    }
}

Stereo Mix(const Buses& b, const std::vector<size_t>& kicks) {
    const size_t frames = b.drums.Size();
    Stereo mix(frames);
    const std::vector<float> duck = Ducking(frames, kicks);
    for (size_t i = 0; i < frames; ++i) {
        const float d = duck[i];
        mix.left[i] = b.drums.left[i] * 0.9f + b.bass.left[i] * 0.75f * d +
                      b.pads.left[i] * 0.55f * d + b.lead.left[i] * 0.42f + b.arp.left[i] * 0.32f +
                      b.fx.left[i] * 0.5f;
        mix.right[i] = b.drums.right[i] * 0.9f + b.bass.right[i] * 0.75f * d +
                       b.pads.right[i] * 0.55f * d + b.lead.right[i] * 0.42f +
                       b.arp.right[i] * 0.32f + b.fx.right[i] * 0.5f;
    }
    synth::PingPong(b.delaySend, &mix, 3 * kStep, 0.45f, 0.35f);
    synth::Reverb reverb(1.1f, 0.35f);
    reverb.Process(b.reverbSend, &mix, 1.0f);

    // No DC and no rumble: a gentle high-pass at 25 Hz.
    const float hp = std::exp(-2.0f * synth::kPi * 25.0f / kRate);
    for (std::vector<float>* side : {&mix.left, &mix.right}) {
        float x1 = 0, y1 = 0;
        for (float& x : *side) {
            const float y = hp * (y1 + x - x1);
            x1 = x, y1 = y, x = y;
        }
    }
    return mix;
}

// The main part's mean power to a fixed level, the sections' dynamics and
// the fade on top, then the peaks held under the ceiling.
void Master(Stereo* mix) {
    const size_t frames = mix->Size();
    double power = 0;
    const size_t from = BarStart(kSections[kMain].firstBar), to = BarStart(kSections[kMain].endBar);
    for (size_t i = from; i < to; ++i)
        power += static_cast<double>(mix->left[i]) * mix->left[i] +
                 static_cast<double>(mix->right[i]) * mix->right[i];
    const double rms = std::sqrt(power / (2.0 * static_cast<double>(to - from)));
    const float gain = static_cast<float>(0.16 / (rms > 1e-9 ? rms : 1e-9));
    const std::vector<float> dynamics = Dynamics(frames);
    for (size_t i = 0; i < frames; ++i) {
        mix->left[i] *= gain * dynamics[i];
        mix->right[i] *= gain * dynamics[i];
    }
    // -1.5 dBFS leaves the MP3 encoder room to overshoot.
    Limit(mix, 0.84f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_music OUT.wav [SECONDS]\n");
        return 2;
    }
    const double seconds = argc == 3 ? std::atof(argv[2]) : 0;
    // The timeline's samples, and those the codec delay moves in from
    // past its end.
    const size_t frames = kLength + kCodecDelay;
    Buses b(frames);
    Score score(&b);
    score.Write();
    Stereo mix = Mix(b, score.Kicks());
    Master(&mix);

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::fprintf(stderr, "make_music: cannot write %s\n", argv[1]);
        return 1;
    }
    // The file holds exactly the timeline, written kCodecDelay samples early.
    size_t written = kLength;
    if (seconds > 0 && seconds * kRate < static_cast<double>(written))
        written = static_cast<size_t>(seconds * kRate);
    WriteWavHeader(f, 2, kRate, static_cast<uint32_t>(written * 4));
    std::vector<uint8_t> out(written * 4);
    for (size_t i = 0; i < written; ++i) {
        const size_t k = i + kCodecDelay;
        const auto pcm = [](float v) {
            return static_cast<uint16_t>(static_cast<int16_t>(std::lrint(v * 32767.0f)));
        };
        const uint16_t l = pcm(mix.left[k]), r = pcm(mix.right[k]);
        out[4 * i] = static_cast<uint8_t>(l), out[4 * i + 1] = static_cast<uint8_t>(l >> 8);
        out[4 * i + 2] = static_cast<uint8_t>(r), out[4 * i + 3] = static_cast<uint8_t>(r >> 8);
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
