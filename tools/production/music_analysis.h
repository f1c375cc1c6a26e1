// Measures of a stereo piece laid out as the production's music: levels and
// loudness over spans of the timeline, brightness, and how alike its bars are.
//
// Bar similarity: every bar is described by its averaged log band energies.
// A Hann-windowed FFT of 2048 samples, hopped by 1024 over the bar's mid
// signal, gives power spectra; their mean power in 24 bands spaced evenly on
// a log scale from 40 Hz to 16 kHz is taken in dB (floored at -100 dB), and
// the mean of the 24 is taken off, so the feature is the bar's spectral shape
// whatever its level. Beside it stand two more blocks: the bar's chroma (12
// pitch classes of the spectrum from 65 Hz to 4 kHz, as shares of its energy)
// and its rhythm (the energy of each sixteenth step in a low (< 150 Hz), a mid
// and a high (> 5 kHz) band, as shares of each band's bar energy). Shares are
// taken less the even share (1/12, 1/16), so that the cosine sees which pitch
// classes and steps stand out rather than that all are positive. Each block is
// scaled to unit length and the three are joined, so each counts a third. Two
// bars' similarity is the cosine of their features (0 with a silent bar); a
// bar with a similarity above 0.98 to any other bar has a near-copy.
#pragma once

#include <cstddef>
#include <vector>

namespace music {

// Samples in -1..1; position 0 is the start of the timeline.
struct StereoSignal {
    int rate = 44100;
    std::vector<float> left, right;
    size_t Frames() const { return left.size(); }
};

// Highest absolute sample over [from, to), in dBFS (-200 for silence).
double PeakDbfs(const StereoSignal& s, size_t from, size_t to);
// Root mean square of both channels over [from, to), in dBFS.
double RmsDbfs(const StereoSignal& s, size_t from, size_t to);
// K-weighted mean power of both channels over [from, to), without gating,
// in LUFS.
double KWeightedLoudness(const StereoSignal& s, size_t from, size_t to);
// Spectral centroid of the mid signal over [from, to), in Hz.
double SpectralCentroid(const StereoSignal& s, size_t from, size_t to);

// One feature vector per bar of the layout.
std::vector<std::vector<float>> BarFeatures(const StereoSignal& s);
// Cosine similarity of every pair of features.
std::vector<std::vector<double>> SimilarityMatrix(const std::vector<std::vector<float>>& features);
// The share (0..1) of bars whose similarity to some other bar exceeds
// `threshold`; with `otherSections`, only bars of other sections count.
double NearCopyShare(const std::vector<std::vector<double>>& similarity, double threshold,
                     bool otherSections = false);
// Mean similarity between the bars of every pair of sections (a section's
// bars with themselves leave out the diagonal).
std::vector<std::vector<double>> SectionSimilarity(
    const std::vector<std::vector<double>>& similarity);

}  // namespace music
