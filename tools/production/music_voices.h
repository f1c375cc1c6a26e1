// The production music's pitched instruments: each call renders one note (or
// one chord) into the buses at a sample position.
#pragma once

#include <cstddef>

#include "tools/production/synth.h"

namespace music {

// The mix's groups, and the sends to the delay and the reverb.
struct Buses {
    explicit Buses(size_t n)
        : drums(n), bass(n), pads(n), lead(n), arp(n), fx(n), reverbSend(n), delaySend(n) {}
    synth::Stereo drums, bass, pads, lead, arp, fx, reverbSend, delaySend;
};

struct Chord {
    int bass;      // MIDI note of the bass root
    int pad[4];    // voicing of the pad
    int tones[3];  // chord tones for the arpeggios
    Chord Up(int semitones) const {
        Chord c = *this;
        c.bass += semitones;
        for (int& n : c.pad) n += semitones;
        for (int& n : c.tones) n += semitones;
        return c;
    }
};

// Saw and sine through a low-pass that closes after the attack.
void Bass(synth::Stereo* bus, size_t at, int frames, int note, float velocity, float brightness);
// A square through a resonant low-pass with a fast envelope; `accent` opens it.
void AcidBass(synth::Stereo* bus, size_t at, int frames, int note, float velocity, float accent);

enum class LeadVoice {
    kSaw,     // two detuned saws, an octave pulse mixed in by octaveMix
    kSquare,  // a pulse of slowly changing width, hollow and nasal
    kSuper,   // seven detuned saws spread wide and an octave above: bright
};
void Lead(Buses* b, size_t at, int frames, int note, float velocity, LeadVoice voice,
          float octaveMix);

// A chord of saw voices, slow to rise, each voice through a filter whose
// cutoff moves from `fromHz` to `toHz` over the chord; `release` in seconds.
void Pad(Buses* b, size_t at, int frames, const Chord& chord, float velocity, float fromHz,
         float toHz, float release);
// A short filtered pulse.
void Pluck(Buses* b, size_t at, int note, float velocity, float cutoff, float position);
// A two-operator FM bell.
void Bell(Buses* b, size_t at, int note, float velocity, float position);
// The last chord: every note a stack of detuned saws and a sine, struck at
// once and dying away over about five seconds under a closing filter.
void FinalChord(Buses* b, size_t at, const int* notes, int count, float velocity);

}  // namespace music
