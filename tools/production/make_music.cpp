// Composes and synthesises the production's music, "Mirador 77", as 44.1 kHz
// 16-bit stereo: drums, bass, a lead, pads, an arpeggio and effects over 88
// bars at 125 beats a minute, mastered below full scale.
// make_music OUT.wav [SECONDS]: with SECONDS, only the piece's beginning.
//
// One beat is 21,168 samples (480 ms): 60 timeline units at the production's
// rate of 0.125 units a millisecond. Sections (bars): intro 0-7, build 8-15,
// main 16-31, greetings 32-47, break 48-55, finale 56-79, end 80-87.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/production/synth.h"
#include "tools/wav/wav_file.h"

namespace {

using synth::Adsr;
using synth::kRate;
using synth::MidiHz;
using synth::Noise;
using synth::Oscillator;
using synth::Stereo;
using synth::Svf;

constexpr int kBeat = 21168;  // 125 beats a minute
constexpr int kStep = kBeat / 4;
constexpr int kBar = 4 * kBeat;
constexpr int kBars = 88;
constexpr int kTail = 2 * kBar;  // the last chord rings out past the timeline
// The MP3 encoder and decoder together delay the sound by this many samples;
// the written music starts that much later so that decoded beats fall on
// the timeline's beats.
constexpr int kCodecDelay = 1105;

constexpr float Seconds(int frames) {
    return static_cast<float>(frames) / kRate;
}

size_t At(int bar, int step) {
    return static_cast<size_t>(bar) * kBar + static_cast<size_t>(step) * kStep;
}

// ---- The sections ----

enum Section { kIntro, kBuild, kMain, kGreetings, kBreak, kFinale, kEnd };

Section SectionOf(int bar) {
    if (bar < 8) return kIntro;
    if (bar < 16) return kBuild;
    if (bar < 32) return kMain;
    if (bar < 48) return kGreetings;
    if (bar < 56) return kBreak;
    if (bar < 80) return kFinale;
    return kEnd;
}

struct Chord {
    int bass;      // MIDI note of the bass root
    int pad[4];    // voicing of the pad
    int tones[3];  // chord tones for the arpeggio
};

const Chord kAm{33, {57, 60, 64, 69}, {69, 72, 76}};
const Chord kF{29, {57, 60, 65, 69}, {65, 69, 72}};
const Chord kC{36, {55, 60, 64, 67}, {67, 72, 76}};
const Chord kG{31, {55, 59, 62, 67}, {67, 71, 74}};
const Chord kEm{28, {55, 59, 64, 67}, {64, 67, 71}};

const Chord& ChordOf(int bar) {
    static const Chord* const main[4] = {&kAm, &kF, &kC, &kG};
    static const Chord* const pause[4] = {&kF, &kG, &kEm, &kAm};
    static const Chord* const ending[8] = {&kAm, &kF, &kC, &kG, &kAm, &kF, &kG, &kAm};
    switch (SectionOf(bar)) {
        case kBreak:
            return *pause[bar % 4];
        case kEnd:
            return *ending[bar - 80];
        default:
            return *main[bar % 4];
    }
}

// A melody note: start step within its bar, MIDI note, length in steps.
struct Note {
    int bar, step, note, length;
};

// Eight bars over Am F C G Am F C G.
const Note kMelodyA[] = {
    {0, 0, 76, 6},  {0, 6, 74, 2},  {0, 8, 72, 4}, {0, 12, 74, 4}, {1, 0, 72, 6}, {1, 6, 69, 2},
    {1, 8, 72, 4},  {1, 12, 77, 4}, {2, 0, 76, 6}, {2, 6, 79, 2},  {2, 8, 76, 4}, {2, 12, 74, 2},
    {2, 14, 72, 2}, {3, 0, 74, 8},  {3, 8, 71, 4}, {3, 12, 67, 4}, {4, 0, 76, 6}, {4, 6, 74, 2},
    {4, 8, 72, 4},  {4, 12, 76, 4}, {5, 0, 81, 6}, {5, 6, 79, 2},  {5, 8, 77, 4}, {5, 12, 76, 4},
    {6, 0, 79, 4},  {6, 4, 76, 4},  {6, 8, 72, 4}, {6, 12, 74, 4}, {7, 0, 71, 4}, {7, 4, 74, 4},
    {7, 8, 79, 8},
};

// The answer: syncopated and higher.
const Note kMelodyB[] = {
    {0, 0, 81, 3},  {0, 3, 79, 3},  {0, 6, 76, 2},  {0, 8, 81, 3},  {0, 11, 83, 3}, {0, 14, 84, 2},
    {1, 0, 81, 6},  {1, 6, 77, 2},  {1, 8, 72, 4},  {1, 12, 77, 4}, {2, 0, 79, 3},  {2, 3, 76, 3},
    {2, 6, 72, 2},  {2, 8, 79, 3},  {2, 11, 81, 3}, {2, 14, 79, 2}, {3, 0, 74, 6},  {3, 6, 71, 2},
    {3, 8, 74, 4},  {3, 12, 79, 4}, {4, 0, 81, 3},  {4, 3, 79, 3},  {4, 6, 76, 2},  {4, 8, 81, 3},
    {4, 11, 83, 3}, {4, 14, 84, 2}, {5, 0, 81, 6},  {5, 6, 77, 2},  {5, 8, 72, 4},  {5, 12, 77, 4},
    {6, 0, 79, 3},  {6, 3, 76, 3},  {6, 6, 79, 2},  {6, 8, 83, 4},  {6, 12, 81, 4}, {7, 0, 83, 4},
    {7, 4, 81, 4},  {7, 8, 79, 8},
};

// Long notes for the break, answered by the delay.
const Note kMelodyBreak[] = {
    {0, 0, 81, 12}, {0, 12, 79, 4}, {1, 0, 74, 16}, {2, 0, 76, 12}, {2, 12, 79, 4}, {3, 0, 76, 16},
    {4, 0, 81, 12}, {4, 12, 83, 4}, {5, 0, 86, 16}, {6, 0, 83, 8},  {6, 8, 79, 8},  {7, 0, 81, 16},
};

// ---- The instruments: each renders one note into a bus ----

struct Buses {
    explicit Buses(size_t n)
        : drums(n), bass(n), pads(n), lead(n), arp(n), fx(n), reverbSend(n), delaySend(n) {}
    Stereo drums, bass, pads, lead, arp, fx, reverbSend, delaySend;
};

const synth::Pan kCentre(0.0f);

void Kick(Stereo* bus, size_t at, float velocity) {
    const int n = static_cast<int>(0.45f * kRate);
    float phase = 0;
    Noise noise(7);
    synth::Decay sweep(32.0f), body(6.5f), click(400.0f);
    for (int i = 0; i < n; ++i) {
        phase += (44.0f + 120.0f * sweep.Next()) / kRate;
        if (phase >= 1.0f) phase -= 1.0f;
        const float v =
            std::sin(2.0f * synth::kPi * phase) * body.Next() + noise.Next() * click.Next() * 0.25f;
        bus->Add(at + static_cast<size_t>(i), std::tanh(1.6f * v) * velocity, kCentre);
    }
}

void Snare(Stereo* bus, Stereo* send, size_t at, float velocity, bool clap) {
    const int n = static_cast<int>(0.35f * kRate);
    Noise noise(static_cast<uint32_t>(at * 31 + 1));
    Svf band;
    band.Set(1900.0f, 0.3f);
    Oscillator tone;
    synth::Decay toneDecay(22.0f), noiseDecay(13.0f);
    const synth::Pan pan(0.08f);
    for (int i = 0; i < n; ++i) {
        const float t = Seconds(i);
        band.Step(noise.Next());
        float v = tone.Sine(190.0f - 30.0f * t) * toneDecay.Next() * 0.55f +
                  (band.band * 1.6f + band.high * 0.25f) * noiseDecay.Next();
        if (clap && t < 0.03f) {
            // Three quick bursts before the tail.
            v += band.band * std::exp(-std::fmod(t, 0.01f) * 250.0f) * 1.4f;
        }
        v *= velocity;
        bus->Add(at + static_cast<size_t>(i), v, pan);
        send->Add(at + static_cast<size_t>(i), v * 0.35f, kCentre);
    }
}

void Hat(Stereo* bus, size_t at, float velocity, bool open) {
    const int n = static_cast<int>((open ? 0.4f : 0.1f) * kRate);
    Noise noise(static_cast<uint32_t>(at * 17 + 3));
    // Noise between 7 and 13 kHz: bright without hiss above it.
    Svf high, low;
    high.Set(7000.0f, 0.2f);
    low.Set(13000.0f, 0.1f);
    synth::Decay decay(open ? 13.0f : 60.0f);
    const synth::Pan pan(open ? -0.3f : 0.3f);
    for (int i = 0; i < n; ++i) {
        high.Step(noise.Next());
        low.Step(high.high);
        bus->Add(at + static_cast<size_t>(i), low.low * decay.Next() * velocity * 0.55f, pan);
    }
}

void Crash(Stereo* bus, Stereo* send, size_t at, float velocity) {
    const int n = 3 * kRate;
    Noise left(static_cast<uint32_t>(at + 5)), right(static_cast<uint32_t>(at + 9));
    Svf hl, hr;
    hl.Set(4200.0f, 0.1f);
    hr.Set(4600.0f, 0.1f);
    synth::Decay decay(1.6f);
    for (int i = 0; i < n; ++i) {
        const size_t k = at + static_cast<size_t>(i);
        if (k >= bus->Size()) break;
        hl.Step(left.Next());
        hr.Step(right.Next());
        const float env = decay.Next() * velocity * 0.35f;
        bus->left[k] += hl.high * env;
        bus->right[k] += hr.high * env;
        send->left[k] += hl.high * env * 0.3f;
        send->right[k] += hr.high * env * 0.3f;
    }
}

// Noise swept upwards over the given number of bars, ending at `end`.
void Riser(Stereo* bus, Stereo* send, size_t end, int bars) {
    const int n = bars * kBar;
    const size_t start = end - static_cast<size_t>(n);
    Noise noise(static_cast<uint32_t>(end));
    Svf band;
    synth::Pan pan(0.0f);
    for (int i = 0; i < n; ++i) {
        const float s = static_cast<float>(i) / static_cast<float>(n);
        if (i % 32 == 0) {
            band.Set(250.0f * std::pow(28.0f, s), 0.75f);
            pan = synth::Pan(std::sin(s * 9.0f) * 0.6f);
        }
        band.Step(noise.Next());
        const float v = band.band * s * s * 0.7f;
        bus->Add(start + static_cast<size_t>(i), v, pan);
        send->Add(start + static_cast<size_t>(i), v * 0.5f, kCentre);
    }
}

void Bass(Stereo* bus, size_t at, int frames, int note, float velocity, float brightness) {
    const Adsr adsr{0.003f, 0.18f, 0.65f, 0.04f};
    synth::Envelope env(adsr, frames);
    const int n = frames + static_cast<int>(adsr.Tail() * kRate);
    const float hz = MidiHz(static_cast<float>(note));
    Oscillator saw, sub;
    Svf filter;
    synth::Decay sweep(11.0f);
    for (int i = 0; i < n; ++i) {
        const float e = sweep.Next();
        if (i % 16 == 0) filter.Set(140.0f + brightness * (2400.0f * e + 200.0f), 0.55f);
        filter.Step(saw.Saw(hz) * 0.8f + sub.Sine(hz) * 0.9f);
        bus->Add(at + static_cast<size_t>(i), filter.low * env.Next() * velocity, kCentre);
    }
}

void Lead(Buses* b, size_t at, int frames, int note, float velocity, float octaveMix) {
    const Adsr adsr{0.012f, 0.35f, 0.75f, 0.2f};
    synth::Envelope env(adsr, frames);
    const int n = frames + static_cast<int>(adsr.Tail() * kRate);
    const float hz = MidiHz(static_cast<float>(note));
    Oscillator a, c, d, vibrato;
    a.Reset(0.1f), c.Reset(0.6f), d.Reset(0.3f);
    Svf filter;
    synth::Decay sweep(5.0f);
    const synth::Pan pan(-0.12f);
    for (int i = 0; i < n; ++i) {
        const float t = Seconds(i);
        const float depth = std::min(1.0f, std::max(0.0f, (t - 0.22f) * 3.0f)) * 0.006f;
        const float f = hz * (1.0f + depth * vibrato.Sine(5.6f));
        const float e = sweep.Next();
        if (i % 16 == 0) filter.Set(1500.0f + 3800.0f * e, 0.35f);
        const float raw = a.Saw(f * 1.004f) + c.Saw(f * 0.996f) * 0.9f +
                          d.Pulse(f * 2.0f, 0.3f) * 0.35f * octaveMix;
        filter.Step(raw);
        const float v = filter.low * env.Next() * velocity;
        const size_t k = at + static_cast<size_t>(i);
        b->lead.Add(k, v, pan);
        b->delaySend.Add(k, v * 0.55f, kCentre);
        b->reverbSend.Add(k, v * 0.4f, kCentre);
    }
}

// A chord of saw voices, slow to rise and slow to fade, each voice through a
// filter whose cutoff moves from `fromHz` to `toHz` over the chord.
void Pad(Buses* b, size_t at, int frames, const Chord& chord, float velocity, float fromHz,
         float toHz) {
    const Adsr adsr{0.6f, 1.2f, 0.85f, 0.9f};
    const int n = frames + static_cast<int>(adsr.Tail() * kRate);
    for (int v = 0; v < 4; ++v) {
        const float hz = MidiHz(static_cast<float>(chord.pad[v]));
        Oscillator o[3];
        for (int k = 0; k < 3; ++k) o[k].Reset(0.23f * static_cast<float>(k + v));
        Svf filter;
        synth::Envelope env(adsr, frames);
        const synth::Pan pan(-0.6f + 0.4f * static_cast<float>(v));
        for (int i = 0; i < n; ++i) {
            if (i % 32 == 0) {
                const float s = std::min(1.0f, static_cast<float>(i) / static_cast<float>(n));
                filter.Set(fromHz * std::pow(toHz / fromHz, s), 0.2f);
            }
            filter.Step(o[0].Saw(hz * 0.995f) + o[1].Saw(hz) + o[2].Saw(hz * 1.005f));
            const float x = filter.low * env.Next() * velocity * 0.22f;
            const size_t k = at + static_cast<size_t>(i);
            b->pads.Add(k, x, pan);
            b->reverbSend.Add(k, x * 0.8f, pan);
        }
    }
}

void Pluck(Buses* b, size_t at, int note, float velocity, float cutoff, float position) {
    const int n = static_cast<int>(0.4f * kRate);
    const float hz = MidiHz(static_cast<float>(note));
    Oscillator o;
    Svf filter;
    synth::Decay sweep(14.0f), decay(9.0f);
    const synth::Pan pan(position);
    for (int i = 0; i < n; ++i) {
        const float e = sweep.Next();
        if (i % 16 == 0) filter.Set(cutoff * (0.3f + 0.7f * e), 0.4f);
        filter.Step(o.Pulse(hz, 0.25f));
        const float v = filter.low * decay.Next() * velocity;
        const size_t k = at + static_cast<size_t>(i);
        b->arp.Add(k, v, pan);
        b->delaySend.Add(k, v * 0.5f, kCentre);
        b->reverbSend.Add(k, v * 0.3f, kCentre);
    }
}

// ---- The score ----

void PlayMelody(Buses* b, const Note* notes, size_t count, int firstBar, int transpose,
                float velocity, float octaveMix) {
    for (size_t i = 0; i < count; ++i) {
        const Note& m = notes[i];
        Lead(b, At(firstBar + m.bar, m.step), m.length * kStep - kStep / 4, m.note + transpose,
             velocity, octaveMix);
    }
}

void Score(Buses* b, std::vector<size_t>* kicks) {
    auto kick = [&](size_t at, float v) {
        Kick(&b->drums, at, v);
        kicks->push_back(at);
    };
    for (int bar = 0; bar < kBars; ++bar) {
        const Section s = SectionOf(bar);
        const Chord& chord = ChordOf(bar);
        const int inSection = s == kIntro       ? bar
                              : s == kBuild     ? bar - 8
                              : s == kMain      ? bar - 16
                              : s == kGreetings ? bar - 32
                              : s == kBreak     ? bar - 48
                              : s == kFinale    ? bar - 56
                                                : bar - 80;

        // Pads: every bar, brighter as the production opens up.
        float from = 900.0f, to = 1800.0f, padLevel = 1.0f;
        if (s == kIntro) from = 300.0f + 200.0f * inSection, to = from + 500.0f;
        if (s == kBreak) from = 700.0f, to = 2600.0f, padLevel = 1.2f;
        if (s == kFinale) from = 1400.0f, to = 2600.0f;
        if (s == kEnd) from = 1600.0f - 150.0f * inSection, to = from * 0.6f, padLevel = 1.1f;
        const int padFrames = (s == kEnd && bar == kBars - 1) ? 2 * kBar : kBar - kStep / 2;
        Pad(b, At(bar, 0), padFrames, chord, padLevel, from, to);

        // Drums.
        const bool fullDrums = s == kMain || s == kGreetings || s == kFinale;
        if (s == kBuild || fullDrums) {
            for (int beat = 0; beat < 4; ++beat) kick(At(bar, beat * 4), 1.0f);
            if (fullDrums && (bar % 8 == 7)) kick(At(bar, 14), 0.7f);
        }
        if ((s == kBuild && inSection >= 4) || fullDrums) {
            const bool last = (s == kBuild && inSection == 7) || (s == kGreetings && bar == 47);
            for (int step : {4, 12}) Snare(&b->drums, &b->reverbSend, At(bar, step), 0.8f, true);
            if (last)
                for (int step = 8; step < 16; ++step)
                    Snare(&b->drums, &b->reverbSend, At(bar, step),
                          0.25f + 0.05f * static_cast<float>(step - 8), false);
        }
        if ((s == kBuild && inSection >= 2) || fullDrums || (s == kIntro && inSection >= 6)) {
            for (int step = 0; step < 16; ++step) {
                const bool offbeat = step % 4 == 2;
                if (fullDrums && offbeat) {
                    Hat(&b->drums, At(bar, step), 0.42f, true);
                } else if (s == kIntro || (s == kBuild && inSection < 4)) {
                    if (offbeat) Hat(&b->drums, At(bar, step), 0.5f, false);
                } else {
                    Hat(&b->drums, At(bar, step), step % 2 ? 0.22f : 0.36f, false);
                }
            }
        }
        const bool crashBar = bar == 16 || bar == 24 || bar == 32 || bar == 40 || bar == 56 ||
                              bar == 64 || bar == 72 || bar == 80;
        if (crashBar) Crash(&b->fx, &b->reverbSend, At(bar, 0), 1.0f);

        // Bass.
        if (s == kBuild) {
            for (int beat = 0; beat < 4; ++beat)
                Bass(&b->bass, At(bar, beat * 4), 3 * kStep, chord.bass + 12, 0.9f,
                     0.15f + 0.08f * inSection);
        } else if (fullDrums) {
            for (int step = 0; step < 16; step += 2) {
                const int note = chord.bass + 12 + (step % 4 == 2 ? 12 : 0);
                Bass(&b->bass, At(bar, step), kStep * 3 / 2, note, 0.85f,
                     s == kFinale ? 0.75f : 0.55f);
            }
        }

        // Arpeggio: sixteenths over the chord tones.
        const bool arp = s == kIntro || s == kGreetings || s == kBreak ||
                         (s == kFinale && inSection >= 16) || s == kEnd;
        if (arp) {
            static const int pattern[16] = {0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 2, 1, 0};
            float cutoff = 3200.0f;
            if (s == kIntro) cutoff = 900.0f + 300.0f * inSection;
            if (s == kBreak) cutoff = 1400.0f;
            if (s == kEnd) cutoff = 2600.0f - 250.0f * inSection;
            const float level = s == kIntro ? 0.5f : s == kEnd ? 0.45f : 0.4f;
            for (int step = 0; step < 16; ++step) {
                if (s == kEnd && bar == kBars - 1 && step > 0) break;
                const int p = pattern[step];
                const int note = chord.tones[p % 3] + 12 * (p / 3);
                Pluck(b, At(bar, step), note, level * (step % 4 == 0 ? 1.0f : 0.7f), cutoff,
                      step % 2 ? 0.4f : -0.4f);
            }
        }
    }

    // Risers before the main part, the finale and the end of the break.
    Riser(&b->fx, &b->reverbSend, At(8, 0), 2);
    Riser(&b->fx, &b->reverbSend, At(16, 0), 2);
    Riser(&b->fx, &b->reverbSend, At(56, 0), 4);
    // Melodies.
    const size_t a = sizeof(kMelodyA) / sizeof(Note), bn = sizeof(kMelodyB) / sizeof(Note);
    PlayMelody(b, kMelodyA, a, 16, 0, 0.8f, 0.0f);
    PlayMelody(b, kMelodyA, a, 24, 0, 0.85f, 0.6f);
    PlayMelody(b, kMelodyB, bn, 32, 0, 0.75f, 0.5f);
    PlayMelody(b, kMelodyB, bn, 40, 0, 0.8f, 0.8f);
    PlayMelody(b, kMelodyBreak, sizeof(kMelodyBreak) / sizeof(Note), 48, -12, 0.7f, 0.0f);
    PlayMelody(b, kMelodyA, a, 56, 0, 0.85f, 0.8f);
    PlayMelody(b, kMelodyB, bn, 64, 0, 0.85f, 1.0f);
    PlayMelody(b, kMelodyA, a, 72, 12, 0.6f, 0.6f);
    PlayMelody(b, kMelodyA, a, 72, 0, 0.7f, 1.0f);
    // The end: the theme's first phrase once more, quietly.
    PlayMelody(b, kMelodyA, 16, 80, 0, 0.55f, 0.0f);
}

// ---- Mixing and mastering ----

// The pads and the bass duck under every kick.
std::vector<float> Ducking(size_t frames, const std::vector<size_t>& kicks) {
    std::vector<float> gain(frames, 1.0f);
    for (size_t k : kicks)
        for (int i = 0; i < kBeat && k + static_cast<size_t>(i) < frames; ++i) {
            const float t = Seconds(i);
            const float g = 1.0f - 0.45f * std::exp(-t * 9.0f);
            gain[k + static_cast<size_t>(i)] = std::min(gain[k + static_cast<size_t>(i)], g);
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_music OUT.wav [SECONDS]\n");
        return 2;
    }
    const double seconds = argc == 3 ? std::atof(argv[2]) : 0;
    const size_t frames = static_cast<size_t>(kBars) * kBar + kTail;
    Buses b(frames);
    std::vector<size_t> kicks;
    Score(&b, &kicks);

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

    // Loudness: the mean power of the whole piece to a fixed level, then the
    // peaks held under -1.5 dBFS.
    double power = 0;
    for (size_t i = 0; i < frames; ++i)
        power += static_cast<double>(mix.left[i]) * mix.left[i] +
                 static_cast<double>(mix.right[i]) * mix.right[i];
    const double rms = std::sqrt(power / (2.0 * static_cast<double>(frames)));
    const float gain = static_cast<float>(0.17 / (rms > 1e-9 ? rms : 1e-9));
    for (size_t i = 0; i < frames; ++i) mix.left[i] *= gain, mix.right[i] *= gain;
    Limit(&mix, 0.84f);
    // The last half second fades to silence.
    const size_t fade = kRate / 2;
    for (size_t i = 0; i < fade; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(fade);
        mix.left[frames - 1 - i] *= g;
        mix.right[frames - 1 - i] *= g;
    }

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::fprintf(stderr, "make_music: cannot write %s\n", argv[1]);
        return 1;
    }
    size_t written = frames - kCodecDelay;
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
