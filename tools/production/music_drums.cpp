/*
 * Renders single drum and effect hits sample by sample into synth::Stereo buses, starting at a
 * given frame. Each function builds its own oscillators, noise, filters and envelopes, so calls
 * share no state and can run in any order, each hit summing into what the bus already holds.
 * Voices with a send add a scaled, centred copy to that second bus. Noise seeds come from the hit
 * position in Snare, Hat, Shaker, Ride and Crash and from `end` in Riser; Kick and Impact use
 * fixed seeds. The same call at the same position therefore renders the same samples.
 */
#include "tools/production/music_drums.h"

#include <cmath>
#include <cstdint>

#include "tools/production/music_layout.h"

namespace music {

using synth::Noise;
using synth::Oscillator;
using synth::Stereo;
using synth::Svf;

namespace {

const synth::Pan kCentre(0.0f);

}  // namespace

void Kick(Stereo* bus, size_t at, float velocity, float drive) {
    // 0.45 s is 19845 frames at 44.1 kHz.
    const int n = Frames(0.45f);
    float phase = 0;
    Noise noise(7);
    synth::Decay sweep(32.0f), body(6.5f), click(400.0f);
    for (int i = 0; i < n; ++i) {
        // The pitch is 44 Hz plus up to 120 Hz scaled by the sweep envelope; the wrap keeps the
        // phase in [0, 1).
        phase += (44.0f + 120.0f * sweep.Next()) / kRate;
        if (phase >= 1.0f) phase -= 1.0f;
        const float v =
            std::sin(2.0f * synth::kPi * phase) * body.Next() + noise.Next() * click.Next() * 0.25f;
        // tanh(drive·v) saturates the sum of body and click; a larger `drive` flattens the
        // waveform toward a square.
        bus->Add(at + static_cast<size_t>(i), std::tanh(drive * v) * velocity, kCentre);
    }
}

void Snare(Stereo* bus, Stereo* send, size_t at, float velocity, bool clap) {
    const int n = Frames(0.35f);
    // The seed derives from the position, so hits at different positions get different noise but
    // each renders the same way every time.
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
        // fmod(t, 0.01) restarts the exponential every 10 ms, which gives three bursts inside the
        // first 30 ms.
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
    // The open hat lasts 0.4 s against 0.1 s, decays at rate 13 against 60, and sits left rather
    // than right.
    const int n = Frames(open ? 0.4f : 0.1f);
    Noise noise(static_cast<uint32_t>(at * 17 + 3));
    // Noise between 7 and 13 kHz: bright without hiss above it.
    Svf high, low;
    high.Set(7000.0f, 0.2f);
    low.Set(13000.0f, 0.1f);
    synth::Decay decay(open ? 13.0f : 60.0f);
    const synth::Pan pan(open ? -0.3f : 0.3f);
    for (int i = 0; i < n; ++i) {
        high.Step(noise.Next());
        // Feeding the high output of the 7 kHz filter into the 13 kHz filter and taking its low
        // output keeps the band between them.
        low.Step(high.high);
        bus->Add(at + static_cast<size_t>(i), low.low * decay.Next() * velocity * 0.55f, pan);
    }
}

void Shaker(Stereo* bus, size_t at, float velocity) {
    const int n = Frames(0.09f);
    Noise noise(static_cast<uint32_t>(at * 13 + 11));
    Svf band;
    band.Set(8500.0f, 0.45f);
    const synth::Pan pan(-0.45f);
    for (int i = 0; i < n; ++i) {
        const float t = Seconds(i);
        // Rises linearly for 25 ms, then falls exponentially at rate 60; both branches give 1 at t
        // = 0.025, so the envelope has no step.
        const float env = t < 0.025f ? t / 0.025f : std::exp(-(t - 0.025f) * 60.0f);
        band.Step(noise.Next());
        bus->Add(at + static_cast<size_t>(i), band.band * env * velocity * 0.5f, pan);
    }
}

void Ride(Stereo* bus, Stereo* send, size_t at, float velocity) {
    const int n = Frames(0.9f);
    static const float kRatios[6] = {1.0f, 1.48f, 1.8f, 2.55f, 2.63f, 3.9f};
    Oscillator o[6];
    Svf high, low;
    high.Set(5200.0f, 0.3f);
    low.Set(11000.0f, 0.1f);
    Noise noise(static_cast<uint32_t>(at + 77));
    synth::Decay decay(5.0f), ping(40.0f);
    const synth::Pan pan(0.4f);
    for (int i = 0; i < n; ++i) {
        float metal = 0;
        // Six pulses from 540 Hz up to 540·3.9 = 2106 Hz, at ratios that are not whole multiples.
        for (int k = 0; k < 6; ++k) metal += o[k].Pulse(540.0f * kRatios[k], 0.5f);
        high.Step(metal * 0.2f + noise.Next() * 0.3f);
        low.Step(high.high);
        // A slow body decay and a fast ping decay are mixed, so the hit has both an attack and a
        // tail.
        const float v = low.low * (decay.Next() * 0.6f + ping.Next() * 0.8f) * velocity * 0.3f;
        bus->Add(at + static_cast<size_t>(i), v, pan);
        send->Add(at + static_cast<size_t>(i), v * 0.3f, kCentre);
    }
}

void Tom(Stereo* bus, Stereo* send, size_t at, int note, float velocity) {
    const int n = Frames(0.4f);
    const float hz = synth::MidiHz(static_cast<float>(note));
    float phase = 0;
    synth::Decay sweep(18.0f), body(9.0f);
    // Note 50 sits in the centre and each semitone moves 0.05: note 60 pans to 0.5 and note 45 to
    // -0.25.
    const synth::Pan pan(static_cast<float>(note - 50) * 0.05f);
    for (int i = 0; i < n; ++i) {
        // The frequency starts above `hz` by up to 60%, scaled by the sweep envelope, and falls
        // toward `hz`.
        phase += hz * (1.0f + 0.6f * sweep.Next()) / kRate;
        if (phase >= 1.0f) phase -= 1.0f;
        const float v =
            std::tanh(1.4f * std::sin(2.0f * synth::kPi * phase)) * body.Next() * velocity * 0.8f;
        bus->Add(at + static_cast<size_t>(i), v, pan);
        send->Add(at + static_cast<size_t>(i), v * 0.25f, kCentre);
    }
}

void Rim(Stereo* bus, size_t at, float velocity, float position) {
    const int n = Frames(0.06f);
    Oscillator a, b;
    synth::Decay decay(90.0f);
    const synth::Pan pan(position);
    for (int i = 0; i < n; ++i) {
        // Two sine partials at 1750 Hz and 820 Hz under a fast decay.
        const float v = (a.Sine(1750.0f) * 0.7f + b.Sine(820.0f) * 0.5f) * decay.Next();
        bus->Add(at + static_cast<size_t>(i), v * velocity * 0.6f, pan);
    }
}

void Crash(Stereo* bus, Stereo* send, size_t at, float velocity, float seconds) {
    const int n = Frames(seconds);
    Noise left(static_cast<uint32_t>(at + 5)), right(static_cast<uint32_t>(at + 9));
    Svf hl, hr;
    hl.Set(4200.0f, 0.1f);
    // Separate noise and slightly different cut-offs per side make the crash wide.
    hr.Set(4600.0f, 0.1f);
    synth::Decay decay(1.6f);
    // The last tenth fades out, so a short crash ends without a click.
    const int fadeFrom = n - n / 10;
    for (int i = 0; i < n; ++i) {
        const size_t k = at + static_cast<size_t>(i);
        // The loop writes straight into the left and right arrays, so it stops at the bus's end.
        if (k >= bus->Size()) break;
        hl.Step(left.Next());
        hr.Step(right.Next());
        float env = decay.Next() * velocity * 0.35f;
        if (i > fadeFrom) env *= static_cast<float>(n - i) / static_cast<float>(n - fadeFrom);
        bus->left[k] += hl.high * env;
        bus->right[k] += hr.high * env;
        send->left[k] += hl.high * env * 0.3f;
        send->right[k] += hr.high * env * 0.3f;
    }
}

void Riser(Stereo* bus, Stereo* send, size_t end, int bars, float level) {
    const int n = bars * kBar;
    // The riser fills the n frames that end at `end`, so `end` must be at least bars·kBar or the
    // unsigned subtraction wraps.
    const size_t start = end - static_cast<size_t>(n);
    Noise noise(static_cast<uint32_t>(end));
    Svf band;
    synth::Pan pan(0.0f);
    for (int i = 0; i < n; ++i) {
        const float s = static_cast<float>(i) / static_cast<float>(n);
        // The filter and pan update every 32 samples: the centre climbs from 250 Hz toward 250·28
        // = 7000 Hz while the pan swings with sin(9s).
        if (i % 32 == 0) {
            band.Set(250.0f * std::pow(28.0f, s), 0.75f);
            pan = synth::Pan(std::sin(s * 9.0f) * 0.6f);
        }
        band.Step(noise.Next());
        // The level grows with s², starting silent and reaching 0.7·level at the end.
        const float v = band.band * s * s * 0.7f * level;
        bus->Add(start + static_cast<size_t>(i), v, pan);
        send->Add(start + static_cast<size_t>(i), v * 0.5f, kCentre);
    }
}

void Impact(Stereo* bus, Stereo* send, size_t at, float velocity) {
    const int n = Frames(3.0f);
    float phase = 0;
    Noise noise(91);
    Svf low;
    low.Set(900.0f, 0.2f);
    synth::Decay sweep(2.5f), body(1.6f), burst(12.0f);
    for (int i = 0; i < n; ++i) {
        // The boom's pitch is 32 Hz plus up to 70 Hz scaled by a slow sweep over the 3 s of the
        // hit.
        phase += (32.0f + 70.0f * sweep.Next()) / kRate;
        if (phase >= 1.0f) phase -= 1.0f;
        low.Step(noise.Next());
        const float v = (std::tanh(1.8f * std::sin(2.0f * synth::kPi * phase)) * body.Next() +
                         low.low * burst.Next() * 0.8f) *
                        velocity;
        bus->Add(at + static_cast<size_t>(i), v, kCentre);
        send->Add(at + static_cast<size_t>(i), v * 0.4f, kCentre);
    }
}

}  // namespace music
