/*
 * Renders each pitched note or chord sample by sample, adding it into stereo buses starting at
 * sample `at`. Every function builds its own oscillators, state-variable filter and decays locally
 * and shares no state between calls, so overlapping notes simply sum in the bus. Voices given
 * `frames` extend it by the envelope's tail so the release is rendered; Pluck, Bell and FinalChord
 * run for a fixed number of seconds. All voices but the two basses also feed the delay and/or
 * reverb sends.
 */
#include "tools/production/music_voices.h"

#include <algorithm>
#include <cmath>

#include "tools/production/music_layout.h"

namespace music {

using synth::Adsr;
using synth::MidiHz;
using synth::Oscillator;
using synth::Stereo;
using synth::Svf;

namespace {

const synth::Pan kCentre(0.0f);

}  // namespace

void Bass(Stereo* bus, size_t at, int frames, int note, float velocity, float brightness) {
    const Adsr adsr{0.003f, 0.18f, 0.65f, 0.04f};
    synth::Envelope env(adsr, frames);
    // The loop runs past the held frames by the envelope's tail, converted to samples, so the
    // release is heard in full.
    const int n = frames + static_cast<int>(adsr.Tail() * kRate);
    const float hz = MidiHz(static_cast<float>(note));
    Oscillator saw, sub;
    Svf filter;
    synth::Decay sweep(11.0f);
    for (int i = 0; i < n; ++i) {
        const float e = sweep.Next();
        // Filter coefficients are recomputed only every 16 samples. With brightness 1 the cutoff
        // runs from 2740 Hz when e is 1 down to 340 Hz as e falls to 0.
        if (i % 16 == 0) filter.Set(140.0f + brightness * (2400.0f * e + 200.0f), 0.55f);
        filter.Step(saw.Saw(hz) * 0.8f + sub.Sine(hz) * 0.9f);
        bus->Add(at + static_cast<size_t>(i), filter.low * env.Next() * velocity, kCentre);
    }
}

void AcidBass(Stereo* bus, size_t at, int frames, int note, float velocity, float accent) {
    const Adsr adsr{0.002f, 0.12f, 0.5f, 0.03f};
    synth::Envelope env(adsr, frames);
    const int n = frames + static_cast<int>(adsr.Tail() * kRate);
    const float hz = MidiHz(static_cast<float>(note));
    Oscillator square, sub;
    Svf filter;
    synth::Decay sweep(16.0f);
    for (int i = 0; i < n; ++i) {
        const float e = sweep.Next();
        // With accent 0 the cutoff moves only between 560 and 160 Hz; with accent 1 it starts as
        // high as 3160 Hz. The 0.82 resonance gives the squelch.
        if (i % 16 == 0) filter.Set(160.0f + (400.0f + 2600.0f * accent) * e, 0.82f);
        filter.Step(square.Pulse(hz, 0.5f) * 0.7f);
        // The sub sine joins after the filter and the tanh saturation, so it stays clean and
        // unfiltered.
        const float v = std::tanh(1.5f * filter.low) + sub.Sine(hz) * 0.6f;
        bus->Add(at + static_cast<size_t>(i), v * env.Next() * velocity * 0.8f, kCentre);
    }
}

void Lead(Buses* b, size_t at, int frames, int note, float velocity, LeadVoice voice,
          float octaveMix) {
    const Adsr adsr{0.012f, 0.35f, 0.75f, 0.2f};
    synth::Envelope env(adsr, frames);
    const int n = frames + static_cast<int>(adsr.Tail() * kRate);
    const float hz = MidiHz(static_cast<float>(note));
    Oscillator o[8], vibrato, width;
    // Staggered start phases keep the detuned oscillators from starting in step, which would give
    // a sharp attack.
    for (int k = 0; k < 8; ++k) o[k].Reset(0.137f * static_cast<float>(k) + 0.1f);
    Svf left, right;
    synth::Decay sweep(5.0f);
    // Detune ratios of at most ±1.9%; the middle entry, index 3, is the undetuned centre voice.
    static const float kSpread[7] = {-0.019f, -0.012f, -0.005f, 0.0f, 0.005f, 0.012f, 0.019f};
    const synth::Pan hardLeft(-0.65f), hardRight(0.65f),
        pan(voice == LeadVoice::kSquare ? 0.15f : -0.12f);
    for (int i = 0; i < n; ++i) {
        const float t = Seconds(i);
        // Vibrato is off for the first 0.22 s, then its depth grows linearly to 0.6% of pitch,
        // reaching it at about 0.55 s.
        const float depth = std::min(1.0f, std::max(0.0f, (t - 0.22f) * 3.0f)) * 0.006f;
        const float f = hz * (1.0f + depth * vibrato.Sine(5.6f));
        const float e = sweep.Next();
        const float level = env.Next() * velocity;
        const size_t k = at + static_cast<size_t>(i);
        float v = 0;
        switch (voice) {
            case LeadVoice::kSaw: {
                if (i % 16 == 0) left.Set(1500.0f + 3800.0f * e, 0.35f);
                left.Step(o[0].Saw(f * 1.004f) + o[1].Saw(f * 0.996f) * 0.9f +
                          o[2].Pulse(f * 2.0f, 0.3f) * 0.35f * octaveMix);
                v = left.low * level;
                b->lead.Add(k, v, pan);
                break;
            }
            case LeadVoice::kSquare: {
                if (i % 16 == 0) left.Set(1800.0f + 2600.0f * e, 0.45f);
                const float w = 0.32f + 0.14f * width.Sine(0.9f);
                left.Step(o[0].Pulse(f, w) * 0.8f + o[1].Pulse(f * 2.0f, 0.5f) * 0.25f * octaveMix);
                v = left.low * level;
                b->lead.Add(k, v, pan);
                break;
            }
            case LeadVoice::kSuper: {
                if (i % 16 == 0) {
                    left.Set(3200.0f + 6500.0f * e, 0.25f);
                    right.Set(3400.0f + 6500.0f * e, 0.25f);
                }
                float l = 0, r = 0;
                for (int s = 0; s < 7; ++s) {
                    const float x = o[s].Saw(f * (1.0f + kSpread[s])) * 0.6f;
                    // Saws 0, 2, 4 and 6 feed the left filter; 1, 3 and 5 feed the right.
                    if (s % 2 == 0) l += x;
                    if (s % 2 == 1 || s == 3) r += x;
                }
                const float octave = o[7].Saw(f * 2.0f) * 0.45f * octaveMix;
                left.Step(l + octave);
                right.Step(r + octave);
                b->lead.Add(k, left.low * level, hardLeft);
                b->lead.Add(k, right.low * level, hardRight);
                // The sends need a single signal, so they take the mean of the two filtered sides.
                v = 0.5f * (left.low + right.low) * level;
                break;
            }
        }
        // The sends are mono and centred, taken after the envelope and velocity, so echoes follow
        // the note's dynamics.
        b->delaySend.Add(k, v * 0.55f, kCentre);
        b->reverbSend.Add(k, v * 0.4f, kCentre);
    }
}

void Pad(Buses* b, size_t at, int frames, const Chord& chord, float velocity, float fromHz,
         float toHz, float release) {
    const Adsr adsr{0.6f, 1.2f, 0.85f, release};
    const int n = frames + static_cast<int>(adsr.Tail() * kRate);
    // The four pad notes are rendered one after another, each with its own oscillators, filter and
    // envelope. They are panned at -0.6, -0.2, 0.2 and 0.6.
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
                // The cutoff glides exponentially: s runs from 0 towards 1 over the whole note.
                // For example, going from 400 to 1600 Hz, the cutoff is 800 Hz halfway through.
                // fromHz and toHz must be positive for the power to be defined.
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
    // A fixed 0.4 s with no held length; the decay alone shapes the tail.
    const int n = static_cast<int>(0.4f * kRate);
    const float hz = MidiHz(static_cast<float>(note));
    Oscillator o;
    Svf filter;
    synth::Decay sweep(14.0f), decay(9.0f);
    const synth::Pan pan(position);
    for (int i = 0; i < n; ++i) {
        const float e = sweep.Next();
        // The cutoff falls from the full `cutoff` towards 30% of it.
        if (i % 16 == 0) filter.Set(cutoff * (0.3f + 0.7f * e), 0.4f);
        filter.Step(o.Pulse(hz, 0.25f));
        const float v = filter.low * decay.Next() * velocity;
        const size_t k = at + static_cast<size_t>(i);
        b->arp.Add(k, v, pan);
        b->delaySend.Add(k, v * 0.5f, kCentre);
        b->reverbSend.Add(k, v * 0.3f, kCentre);
    }
}

void Bell(Buses* b, size_t at, int note, float velocity, float position) {
    const int n = static_cast<int>(0.9f * kRate);
    const float hz = MidiHz(static_cast<float>(note));
    Oscillator modulator;
    float phase = 0;
    synth::Decay index(7.0f), decay(4.5f);
    const synth::Pan pan(position);
    for (int i = 0; i < n; ++i) {
        // Two-operator FM: a sine modulator at 3.5 times the pitch gives inharmonic, bell-like
        // partials. The modulation depth shrinks from 3.0 towards 0.4 as `index` decays.
        const float m = modulator.Sine(hz * 3.5f) * (0.4f + 2.6f * index.Next());
        const float v = std::sin(2.0f * synth::kPi * phase + m) * decay.Next() * velocity * 0.5f;
        // The carrier keeps its own phase in [0, 1), wrapping it so the sine's argument stays
        // small.
        phase += hz / kRate;
        if (phase >= 1.0f) phase -= 1.0f;
        // A few milliseconds of rise keep the strike from clicking.
        const float rise = std::min(1.0f, static_cast<float>(i) / 80.0f);
        const size_t k = at + static_cast<size_t>(i);
        b->arp.Add(k, v * rise, pan);
        b->delaySend.Add(k, v * rise * 0.4f, kCentre);
        b->reverbSend.Add(k, v * rise * 0.4f, kCentre);
    }
}

void FinalChord(Buses* b, size_t at, const int* notes, int count, float velocity) {
    // Each note lasts six seconds.
    const int n = static_cast<int>(6.0f * kRate);
    for (int v = 0; v < count; ++v) {
        const float hz = MidiHz(static_cast<float>(notes[v]));
        Oscillator o[4];
        for (int k = 0; k < 4; ++k) o[k].Reset(0.19f * static_cast<float>(k + v));
        Svf filter;
        synth::Decay decay(1.25f), close(0.9f);
        // Notes are spread evenly from -0.7 to 0.7, so three notes sit at -0.7, 0 and 0.7. A
        // single note is centred, avoiding a division by zero.
        const float position = count > 1 ? -0.7f + 1.4f * static_cast<float>(v) / (count - 1) : 0;
        const synth::Pan pan(position);
        // The low notes carry more of the sine, the high ones more of the saws.
        const float sine = notes[v] < 48 ? 1.0f : 0.3f;
        for (int i = 0; i < n; ++i) {
            const float c = close.Next();
            // The filter closes from 7450 Hz towards 450 Hz as `close` decays.
            if (i % 32 == 0) filter.Set(450.0f + 7000.0f * c, 0.2f);
            filter.Step(o[0].Saw(hz * 0.994f) + o[1].Saw(hz) + o[2].Saw(hz * 1.006f));
            // A 120-sample fade-in keeps the simultaneous strike from clicking.
            const float rise = std::min(1.0f, static_cast<float>(i) / 120.0f);
            const float x =
                (filter.low * 0.3f + o[3].Sine(hz) * sine) * decay.Next() * rise * velocity * 0.16f;
            const size_t k = at + static_cast<size_t>(i);
            b->pads.Add(k, x, pan);
            b->reverbSend.Add(k, x * 0.7f, kCentre);
        }
    }
}

}  // namespace music
