/*
 * Computes level, loudness, brightness and bar-similarity measures for a StereoSignal placed on
 * the music layout's timeline. The span measures clamp `to` to the signal's length and return -200
 * for an empty or silent span. Spectra turns the mid signal into Hann-windowed FFT power frames
 * and hands each one to a visitor; SpectralCentroid and BarFeatures both read the signal through
 * it. BarFeatures also runs two one-pole low-passes over the timeline to collect rhythm energy per
 * sixteenth step. Its per-bar vectors feed SimilarityMatrix, whose matrix NearCopyShare and
 * SectionSimilarity then summarise using the section table of music_layout.h.
 */
#include "tools/production/music_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "tools/production/music_layout.h"

namespace music {

namespace {

// kHop is half of kFftSize, so consecutive frames overlap by half; kBands sets the length of the
// band block of each bar feature.
constexpr int kFftSize = 2048;
constexpr int kHop = 1024;
constexpr int kBands = 24;
constexpr double kPi = 3.14159265358979323846;

// Power ratio to dB; anything at or below 1e-20, zero included, reads as -200 dB so log10 never
// sees zero. For example, a power of 0.01 gives -20 dB.
double Db(double power) {
    return power > 1e-20 ? 10.0 * std::log10(power) : -200.0;
}

// In-place radix-2 FFT of a power-of-two length.
void Fft(std::vector<std::complex<double>>* data) {
    // Bit-reversal permutation: j follows i's bit-reversed index by a reversed increment from the
    // top bit down, and swapping only when i < j swaps each pair once. For n = 8, i = 1 pairs with
    // j = 4 and i = 3 with j = 6.
    std::vector<std::complex<double>>& a = *data;
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j |= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Iterative butterflies: each pass doubles the transform length, and the twiddle w turns by
    // e^(-2πi/len) per k inside each block.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * kPi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Power spectra (kFftSize / 2 + 1 bins) of the mid signal, frame by frame,
// for frames that start in [from, to).
class Spectra {
public:
    // Precomputes a Hann window of kFftSize samples. s_ is a reference, so the signal must outlive
    // this object.
    explicit Spectra(const StereoSignal& s) : s_(s), window_(kFftSize) {
        for (int i = 0; i < kFftSize; ++i)
            window_[static_cast<size_t>(i)] =
                0.5 - 0.5 * std::cos(2.0 * kPi * i / static_cast<double>(kFftSize));
    }
    template <typename Visit>
    void Each(size_t from, size_t to, Visit visit) const {
        // The buffers are reused across frames. Samples past the signal's end count as zero, so
        // the last frames still give full-length spectra. Frames start every kHop samples from
        // `from`, so one may read up to kFftSize - 1 samples beyond `to`.
        std::vector<std::complex<double>> buffer(kFftSize);
        std::vector<double> power(kFftSize / 2 + 1);
        for (size_t at = from; at < to; at += kHop) {
            for (size_t i = 0; i < static_cast<size_t>(kFftSize); ++i) {
                const size_t k = at + i;
                const double mid =
                    k < s_.Frames() ? 0.5 * (static_cast<double>(s_.left[k]) + s_.right[k]) : 0.0;
                buffer[i] = mid * window_[i];
            }
            Fft(&buffer);
            // std::norm gives |X|², the power of each bin; only bins 0..kFftSize/2 are kept
            // because the input is real.
            for (size_t b = 0; b < power.size(); ++b) power[b] = std::norm(buffer[b]);
            visit(power);
        }
    }
    // Bin b sits at b·rate/kFftSize: at 44100 Hz, bin 1 is about 21.5 Hz.
    double BinHz(size_t bin) const {
        return static_cast<double>(bin) * s_.rate / static_cast<double>(kFftSize);
    }

private:
    const StereoSignal& s_;
    std::vector<double> window_;
};

// A second-order section in direct form I.
struct Biquad {
    // The b terms feed forward and a1/a2 feed back, with a0 already divided out; the x and y
    // fields hold the last two inputs and outputs.
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Step(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// The K-weighting pre-filter (a high shelf of about +4 dB above 1.5 kHz)
// and the RLB high-pass, for any rate.
Biquad Shelf(int rate) {
    const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
    // k = tan(π·f0/rate) prewarps the bilinear transform, so the filter's corner lands on f0
    // whatever the sample rate.
    const double k = std::tan(kPi * f0 / rate);
    const double vh = std::pow(10.0, gain / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return Biquad{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                  (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                  (1.0 - k / q + k * k) / a0};
}

Biquad HighPass(int rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    return Biquad{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

// A one-pole low-pass for the rhythm bands.
struct OnePole {
    double coefficient, state = 0;
    // Coefficient 1 - e^(-2π·hz/rate): at 150 Hz and 44100 Hz it is about 0.021.
    OnePole(double hz, int rate) : coefficient(1.0 - std::exp(-2.0 * kPi * hz / rate)) {}
    // Each step moves the state that fraction of the way toward the input.
    double Step(double x) { return state += coefficient * (x - state); }
};

// Scales the range to unit Euclidean length. An all-zero range is left as it is, so a silent block
// stays zero and adds nothing to later dot products.
void Normalise(std::vector<float>::iterator first, std::vector<float>::iterator last) {
    double sum = 0;
    for (auto it = first; it != last; ++it) sum += static_cast<double>(*it) * *it;
    if (sum <= 0) return;
    const float scale = static_cast<float>(1.0 / std::sqrt(sum));
    for (auto it = first; it != last; ++it) *it *= scale;
}

}  // namespace

double PeakDbfs(const StereoSignal& s, size_t from, size_t to) {
    to = std::min(to, s.Frames());
    float peak = 0;
    for (size_t i = from; i < to; ++i)
        peak = std::max({peak, std::fabs(s.left[i]), std::fabs(s.right[i])});
    // 20·log10 because the peak is an amplitude: 1.0 gives 0 dBFS and 0.5 about -6.02 dBFS. A
    // `from` at or past `to` leaves the peak at 0, so the result is -200.
    return peak > 0 ? 20.0 * std::log10(static_cast<double>(peak)) : -200.0;
}

double RmsDbfs(const StereoSignal& s, size_t from, size_t to) {
    to = std::min(to, s.Frames());
    if (from >= to) return -200.0;
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(s.left[i]) * s.left[i] +
               static_cast<double>(s.right[i]) * s.right[i];
    // The divisor counts two samples per frame, one per channel, so a full-scale square wave in
    // both channels gives 0 dBFS.
    return Db(sum / (2.0 * static_cast<double>(to - from)));
}

double KWeightedLoudness(const StereoSignal& s, size_t from, size_t to) {
    to = std::min(to, s.Frames());
    if (from >= to) return -200.0;
    double sum = 0;
    for (const std::vector<float>* side : {&s.left, &s.right}) {
        // Each channel gets fresh filters, so one channel's filter state never carries into the
        // other.
        Biquad shelf = Shelf(s.rate), high = HighPass(s.rate);
        // The filters settle over the half second before the span.
        const size_t settle = from > static_cast<size_t>(s.rate / 2) ? from - s.rate / 2 : 0;
        for (size_t i = settle; i < to; ++i) {
            const double y = high.Step(shelf.Step((*side)[i]));
            if (i >= from) sum += y * y;
        }
    }
    // The two channels' powers are summed, not averaged, before the dB, and -0.691 is the constant
    // offset of the LUFS definition.
    return -0.691 + Db(sum / static_cast<double>(to - from));
}

double SpectralCentroid(const StereoSignal& s, size_t from, size_t to) {
    const Spectra spectra(s);
    double weighted = 0, total = 0;
    // Bin 0 (DC) is skipped. The result is the power-weighted mean bin frequency over all frames,
    // and 0 when the span has no frames or no power.
    spectra.Each(from, to, [&](const std::vector<double>& power) {
        for (size_t b = 1; b < power.size(); ++b) {
            weighted += spectra.BinHz(b) * power[b];
            total += power[b];
        }
    });
    return total > 0 ? weighted / total : 0.0;
}

std::vector<std::vector<float>> BarFeatures(const StereoSignal& s) {
    const Spectra spectra(s);
    // The band of every FFT bin (-1 outside 40 Hz to 16 kHz) and its pitch
    // class (-1 outside 65 Hz to 4 kHz).
    std::vector<int> band(kFftSize / 2 + 1, -1), pitchClass(kFftSize / 2 + 1, -1);
    // Band index is kBands·ln(hz/40)/ln(400): 1 kHz gives 24·3.219/5.991 ≈ 12.9, so band 12. The
    // pitch class comes from the nearest MIDI note, where 440 Hz gives note 69 and class 9. The
    // double modulo keeps negative notes in 0..11.
    for (size_t b = 1; b < band.size(); ++b) {
        const double hz = spectra.BinHz(b);
        if (hz >= 40.0 && hz < 16000.0)
            band[b] = static_cast<int>(kBands * std::log(hz / 40.0) / std::log(16000.0 / 40.0));
        if (hz >= 65.0 && hz < 4000.0) {
            const long note = std::lround(12.0 * std::log2(hz / 440.0)) + 69;
            pitchClass[b] = static_cast<int>(((note % 12) + 12) % 12);
        }
    }
    constexpr int kChroma = 12, kSteps = 16, kRhythmBands = 3;
    // 24 band values, 12 chroma values and 48 step values: 84 per bar.
    constexpr int kSize = kBands + kChroma + kSteps * kRhythmBands;

    // The mid signal split into low (< 150 Hz), mid and high (> 5 kHz) bands.
    std::vector<std::vector<double>> stepEnergy(static_cast<size_t>(kBars) * kSteps,
                                                std::vector<double>(kRhythmBands, 0.0));
    // `low` keeps what lies below 150 Hz and `belowHigh` what lies below 5 kHz; their difference
    // is the mid band, and x minus belowHigh is the high band.
    OnePole low(150.0, s.rate), belowHigh(5000.0, s.rate);
    // Stopping at kLength keeps i / kStep below kBars·kSteps, the size of stepEnergy; kStep is
    // 5292 samples.
    for (size_t i = 0; i < std::min(s.Frames(), kLength); ++i) {
        const double x = 0.5 * (static_cast<double>(s.left[i]) + s.right[i]);
        const double l = low.Step(x), bh = belowHigh.Step(x);
        std::vector<double>& e = stepEnergy[i / kStep];
        e[0] += l * l;
        e[1] += (bh - l) * (bh - l);
        e[2] += (x - bh) * (x - bh);
    }

    std::vector<std::vector<float>> features(kBars, std::vector<float>(kSize, 0.0f));
    for (int bar = 0; bar < kBars; ++bar) {
        std::vector<float>& f = features[static_cast<size_t>(bar)];
        std::vector<double> bandPower(kBands, 0.0), chroma(kChroma, 0.0);
        std::vector<int> bandBins(kBands, 0);
        // Counts the FFT bins in each band, so that band power can be averaged per bin rather than
        // favouring wide high bands.
        for (size_t b = 0; b < band.size(); ++b)
            if (band[b] >= 0) ++bandBins[static_cast<size_t>(band[b])];
        int frames = 0;
        // Frames that start inside the bar: with kBar = 84672 and kHop = 1024, that is 83 frames,
        // the last reaching into the next bar.
        spectra.Each(BarStart(bar), BarStart(bar + 1), [&](const std::vector<double>& power) {
            ++frames;
            for (size_t b = 0; b < power.size(); ++b) {
                if (band[b] >= 0) bandPower[static_cast<size_t>(band[b])] += power[b];
                if (pitchClass[b] >= 0) chroma[static_cast<size_t>(pitchClass[b])] += power[b];
            }
        });
        // Band shape: mean power per bin in dB, the bar's mean taken off.
        double meanDb = 0;
        for (int k = 0; k < kBands; ++k) {
            // With no bins or no frames the power is 0, which Db turns into -200 and the max below
            // raises to -100.
            const double perBin = bandBins[static_cast<size_t>(k)] > 0 && frames > 0
                                      ? bandPower[static_cast<size_t>(k)] /
                                            (bandBins[static_cast<size_t>(k)] * frames)
                                      : 0.0;
            // Full scale is near (kFftSize / 4)^2 for a Hann-windowed sine.
            const double db = std::max(-100.0, Db(perBin / (kFftSize * kFftSize / 16.0)));
            f[static_cast<size_t>(k)] = static_cast<float>(db);
            meanDb += db / kBands;
        }
        // Taking the mean off drops the bar's overall level, so a quieter copy of a bar keeps the
        // same band values.
        for (int k = 0; k < kBands; ++k) f[static_cast<size_t>(k)] -= static_cast<float>(meanDb);
        // Chroma and rhythm: shares of their energy, less the even share, so
        // that the cosine sees which pitch classes and steps stand out.
        double chromaSum = 0;
        for (double c : chroma) chromaSum += c;
        // If all energy falls in one pitch class, that class gets 1 - 1/12 ≈ 0.917 and every other
        // class -0.083.
        for (int k = 0; k < kChroma; ++k)
            f[static_cast<size_t>(kBands + k)] =
                chromaSum > 0
                    ? static_cast<float>(chroma[static_cast<size_t>(k)] / chromaSum - 1.0 / kChroma)
                    : 0.0f;
        for (int r = 0; r < kRhythmBands; ++r) {
            double total = 0;
            for (int step = 0; step < kSteps; ++step)
                total +=
                    stepEnergy[static_cast<size_t>(bar * kSteps + step)][static_cast<size_t>(r)];
            for (int step = 0; step < kSteps; ++step) {
                const double e =
                    stepEnergy[static_cast<size_t>(bar * kSteps + step)][static_cast<size_t>(r)];
                // The rhythm block is laid out band by band: low steps 0..15, then mid, then high.
                f[static_cast<size_t>(kBands + kChroma + r * kSteps + step)] =
                    total > 0 ? static_cast<float>(e / total - 1.0 / kSteps) : 0.0f;
            }
        }
        // Each block is scaled on its own, so each holds a third of the vector's squared length
        // and counts the same in the cosine.
        Normalise(f.begin(), f.begin() + kBands);
        Normalise(f.begin() + kBands, f.begin() + kBands + kChroma);
        Normalise(f.begin() + kBands + kChroma, f.end());
    }
    return features;
}

std::vector<std::vector<double>> SimilarityMatrix(const std::vector<std::vector<float>>& features) {
    const size_t n = features.size();
    // Squared lengths, computed once per vector rather than once per pair.
    std::vector<double> norms(n, 0.0);
    for (size_t i = 0; i < n; ++i)
        for (float v : features[i]) norms[i] += static_cast<double>(v) * v;
    std::vector<std::vector<double>> similarity(n, std::vector<double>(n, 0.0));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            double dot = 0;
            // The dot runs over the shorter of the two vectors. A zero-length vector gives
            // similarity 0 with every bar. Both halves of the symmetric matrix are computed.
            for (size_t k = 0; k < features[i].size() && k < features[j].size(); ++k)
                dot += static_cast<double>(features[i][k]) * features[j][k];
            const double norm = std::sqrt(norms[i] * norms[j]);
            similarity[i][j] = norm > 0 ? dot / norm : 0.0;
        }
    return similarity;
}

double NearCopyShare(const std::vector<std::vector<double>>& similarity, double threshold,
                     bool otherSections) {
    // The break counts each row at most once, so the result is the share of bars with a match:
    // with 88 bars, 22 matching rows give 0.25.
    if (similarity.empty()) return 0.0;
    size_t copies = 0;
    for (size_t i = 0; i < similarity.size(); ++i)
        for (size_t j = 0; j < similarity[i].size(); ++j)
            if (i != j && similarity[i][j] > threshold &&
                (!otherSections ||
                 SectionOf(static_cast<int>(i)) != SectionOf(static_cast<int>(j)))) {
                ++copies;
                break;
            }
    return static_cast<double>(copies) / static_cast<double>(similarity.size());
}

std::vector<std::vector<double>> SectionSimilarity(
    const std::vector<std::vector<double>>& similarity) {
    // Each entry averages the similarity of every bar pair (i in section a, j in section b),
    // leaving out i == j and indices beyond the matrix; 0 when no pair is left.
    std::vector<std::vector<double>> mean(kSectionCount, std::vector<double>(kSectionCount, 0.0));
    for (int a = 0; a < kSectionCount; ++a)
        for (int b = 0; b < kSectionCount; ++b) {
            double sum = 0;
            int count = 0;
            for (int i = kSections[a].firstBar; i < kSections[a].endBar; ++i)
                for (int j = kSections[b].firstBar; j < kSections[b].endBar; ++j) {
                    if (i == j || static_cast<size_t>(i) >= similarity.size() ||
                        static_cast<size_t>(j) >= similarity.size())
                        continue;
                    sum += similarity[static_cast<size_t>(i)][static_cast<size_t>(j)];
                    ++count;
                }
            mean[static_cast<size_t>(a)][static_cast<size_t>(b)] = count > 0 ? sum / count : 0.0;
        }
    return mean;
}

}  // namespace music
