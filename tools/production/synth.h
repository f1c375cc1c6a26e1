// The building blocks of the production's music: oscillators, filters,
// envelopes, a delay and a reverb, all at 44.1 kHz in single precision.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

constexpr int kRate = 44100;
constexpr float kPi = 3.14159265358979f;

inline float MidiHz(float note) {
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

// Deterministic white noise in -1..1.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    float Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(state_)) * (1.0f / 2147483648.0f);
    }

private:
    uint32_t state_;
};

// Band-limited sawtooth and pulse by polyBLEP.
inline float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

class Oscillator {
public:
    void Reset(float phase) { phase_ = phase; }
    // Advances by hz and returns the sawtooth (-1..1).
    float Saw(float hz) {
        const float dt = hz / kRate;
        const float v = 2.0f * phase_ - 1.0f - PolyBlep(phase_, dt);
        Advance(dt);
        return v;
    }
    // Pulse of the given width (0..1).
    float Pulse(float hz, float width) {
        const float dt = hz / kRate;
        float shifted = phase_ + 1.0f - width;
        if (shifted >= 1.0f) shifted -= 1.0f;
        // Centred: the pulse's mean of 2 x width - 1 is taken off.
        const float v = (phase_ < width ? 1.0f : -1.0f) + PolyBlep(phase_, dt) -
                        PolyBlep(shifted, dt) + 1.0f - 2.0f * width;
        Advance(dt);
        return v;
    }
    float Sine(float hz) {
        const float v = std::sin(2.0f * kPi * phase_);
        Advance(hz / kRate);
        return v;
    }
    // Triangle from the phase (mild aliasing is fine at low pitch).
    float Triangle(float hz) {
        const float v = phase_ < 0.5f ? 4.0f * phase_ - 1.0f : 3.0f - 4.0f * phase_;
        Advance(hz / kRate);
        return v;
    }

private:
    void Advance(float dt) {
        phase_ += dt;
        if (phase_ >= 1.0f) phase_ -= 1.0f;
    }
    float phase_ = 0.0f;
};

// State-variable filter (topology-preserving transform), low-, band- and
// high-pass outputs from one step.
class Svf {
public:
    void Set(float hz, float resonance) {
        if (hz > kRate * 0.45f) hz = kRate * 0.45f;
        if (hz < 10.0f) hz = 10.0f;
        g_ = std::tan(kPi * hz / kRate);
        k_ = 2.0f - 2.0f * resonance;  // resonance 0..~0.95
        a1_ = 1.0f / (1.0f + g_ * (g_ + k_));
    }
    void Step(float x) {
        const float v3 = x - ic2_;
        const float v1 = a1_ * ic1_ + g_ * a1_ * v3;
        const float v2 = ic2_ + g_ * v1;
        ic1_ = 2.0f * v1 - ic1_;
        ic2_ = 2.0f * v2 - ic2_;
        low = v2;
        band = v1;
        high = x - k_ * v1 - v2;
    }
    float low = 0, band = 0, high = 0;

private:
    float g_ = 0.1f, k_ = 1.4f, a1_ = 1.0f, ic1_ = 0, ic2_ = 0;
};

// Attack, decay to sustain, release after the gate closes; times in seconds.
struct Adsr {
    float attack = 0.005f, decay = 0.1f, sustain = 0.7f, release = 0.1f;
    // How long after the gate the note is still heard.
    float Tail() const { return release * 7.0f; }
};

// Runs an Adsr sample by sample for a gate of the given length.
class Envelope {
public:
    Envelope(const Adsr& a, int gateFrames)
        : a_(a),
          gate_(gateFrames),
          attackFrames_(static_cast<int>(a.attack * kRate) + 1),
          decayStep_(std::exp(-1.0f / (a.decay * kRate))),
          releaseStep_(std::exp(-1.0f / (a.release * kRate))) {}
    float Next() {
        if (i_ < gate_) {
            if (i_ < attackFrames_) {
                level_ = static_cast<float>(i_) / static_cast<float>(attackFrames_);
            } else {
                fall_ *= decayStep_;
                level_ = a_.sustain + (1.0f - a_.sustain) * fall_;
            }
        } else {
            level_ *= releaseStep_;
        }
        ++i_;
        return level_;
    }

private:
    Adsr a_;
    int gate_, attackFrames_;
    float decayStep_, releaseStep_;
    int i_ = 0;
    float level_ = 0, fall_ = 1;
};

// exp(-rate x t), one sample at a time.
class Decay {
public:
    explicit Decay(float rate) : step_(std::exp(-rate / kRate)) {}
    float Next() {
        const float v = value_;
        value_ *= step_;
        return v;
    }

private:
    float step_, value_ = 1.0f;
};

// Left and right gains of a position from -1 (left) to 1 (right).
struct Pan {
    explicit Pan(float p)
        : left(std::sqrt(0.5f * (1.0f - p))), right(std::sqrt(0.5f * (1.0f + p))) {}
    float left, right;
};

// A stereo signal.
struct Stereo {
    explicit Stereo(size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
    size_t Size() const { return left.size(); }
    void Add(size_t i, float v, const Pan& pan) {
        if (i >= left.size()) return;
        left[i] += v * pan.left;
        right[i] += v * pan.right;
    }
    void Mix(const Stereo& other, float gain) {
        for (size_t i = 0; i < left.size(); ++i) {
            left[i] += other.left[i] * gain;
            right[i] += other.right[i] * gain;
        }
    }
    std::vector<float> left, right;
};

// Ping-pong delay with a darkening feedback path.
inline void PingPong(const Stereo& in, Stereo* out, int delayFrames, float feedback, float mix) {
    std::vector<float> lineL(static_cast<size_t>(delayFrames), 0.0f),
        lineR(static_cast<size_t>(delayFrames), 0.0f);
    float dampL = 0, dampR = 0;
    size_t at = 0;
    for (size_t i = 0; i < in.Size(); ++i) {
        const float dl = lineL[at], dr = lineR[at];
        dampL += 0.35f * (dl - dampL);
        dampR += 0.35f * (dr - dampR);
        // Left feeds right and right feeds left.
        lineL[at] = 0.5f * (in.left[i] + in.right[i]) + dampR * feedback;
        lineR[at] = dampL * feedback;
        out->left[i] += dl * mix;
        out->right[i] += dr * mix;
        if (++at == lineL.size()) at = 0;
    }
}

// A small Schroeder reverb: parallel damped combs, then allpasses, per side.
class Reverb {
public:
    Reverb(float size, float damping) : damping_(damping) {
        const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        const int allpasses[4] = {556, 441, 341, 225};
        for (int side = 0; side < 2; ++side) {
            for (int c : combs)
                combs_[side].push_back(Line(static_cast<int>(c * size) + 23 * side));
            for (int a : allpasses) allpasses_[side].push_back(Line(a + 23 * side));
        }
        feedback_ = 0.84f;
    }
    void Process(const Stereo& in, Stereo* out, float gain) {
        for (size_t i = 0; i < in.Size(); ++i) {
            const float x = (in.left[i] + in.right[i]) * 0.015f;
            out->left[i] += Side(0, x) * gain;
            out->right[i] += Side(1, x) * gain;
        }
    }

private:
    struct Line {
        explicit Line(int n) : buffer(static_cast<size_t>(n), 0.0f) {}
        std::vector<float> buffer;
        size_t at = 0;
        float store = 0;
    };
    float Side(int side, float x) {
        float sum = 0;
        for (Line& c : combs_[side]) {
            const float y = c.buffer[c.at];
            c.store = y * (1.0f - damping_) + c.store * damping_;
            c.buffer[c.at] = x + c.store * feedback_;
            if (++c.at == c.buffer.size()) c.at = 0;
            sum += y;
        }
        for (Line& a : allpasses_[side]) {
            const float y = a.buffer[a.at];
            a.buffer[a.at] = sum + y * 0.5f;
            if (++a.at == a.buffer.size()) a.at = 0;
            sum = y - sum;
        }
        return sum;
    }
    std::vector<Line> combs_[2], allpasses_[2];
    float damping_, feedback_;
};

}  // namespace synth
