// music_report FILE.wav [--start FRAMES] [--bars]: levels, loudness and bar
// similarity of a piece laid out as the production's music.
//
// FILE.wav is 16-bit PCM at 44.1 kHz, mono or stereo: the decoded MP3
// (cwtool decode), whose timeline starts at its first sample, or make_music's
// own output with --start -1105 (it is written that much early). The report
// lists, per section, the RMS level, an ungated K-weighted loudness (LUFS-like),
// the peak and the spectral centroid, and the loudness four bars at a time;
// then the peak of the whole file and of
// the timeline's last 1.9 s, and the bar similarity: the share of bars with a
// near-copy elsewhere and the sections' mean similarities. --bars adds every
// bar's closest other bar.
//
// The similarity metric (see music_analysis.h): per bar, the mean log energy
// in 24 log-spaced bands from 40 Hz to 16 kHz with the bar's mean level taken
// off, the 12-bin chroma, and the energy of the sixteen sixteenth steps in a
// low, a mid and a high band (chroma and steps as shares less the even
// share); each block at unit length, the three joined; cosine similarity
// between bars, near-copy above 0.98.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/production/music_analysis.h"
#include "tools/production/music_layout.h"
#include "tools/wav/wav_file.h"

namespace {

constexpr double kNearCopy = 0.98;

int Usage() {
    std::fprintf(stderr, "usage: music_report FILE.wav [--start FRAMES] [--bars]\n");
    return 2;
}

// The file's frames from `start` on (earlier ones and those past the end as
// silence), as a timeline-aligned stereo signal.
music::StereoSignal ToSignal(const WavSound& wav, long start) {
    music::StereoSignal s;
    s.rate = wav.rate;
    const long frames = static_cast<long>(wav.Frames());
    const long length = frames - start;
    const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    s.left.assign(n, 0.0f);
    s.right.assign(n, 0.0f);
    const size_t channels = static_cast<size_t>(wav.channels);
    for (size_t i = 0; i < n; ++i) {
        const long k = static_cast<long>(i) + start;
        if (k < 0 || k >= frames) continue;
        const size_t at = static_cast<size_t>(k) * channels;
        s.left[i] = static_cast<float>(wav.samples[at]) / 32768.0f;
        s.right[i] = static_cast<float>(wav.samples[at + (channels > 1 ? 1 : 0)]) / 32768.0f;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    long start = 0;
    bool bars = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--start") == 0 && i + 1 < argc) {
            char* end = nullptr;
            start = std::strtol(argv[++i], &end, 10);
            if (!end || *end || start < -10 * music::kRate || start > 10 * music::kRate)
                return Usage();
        } else if (std::strcmp(argv[i], "--bars") == 0) {
            bars = true;
        } else if (!path && argv[i][0] != '-') {
            path = argv[i];
        } else {
            return Usage();
        }
    }
    if (!path) return Usage();
    WavSound wav;
    if (!ReadWavFile(path, &wav)) {
        std::fprintf(stderr, "music_report: cannot read %s as a 16-bit PCM WAV file\n", path);
        return 1;
    }
    if (wav.rate != music::kRate) {
        std::fprintf(stderr, "music_report: %s runs at %d Hz, not %d Hz\n", path, wav.rate,
                     music::kRate);
        return 1;
    }
    const music::StereoSignal s = ToSignal(wav, start);
    const double seconds = static_cast<double>(s.Frames()) / music::kRate;
    std::printf("%s: %.3f s from the timeline's start (the timeline: %.3f s)\n", path, seconds,
                static_cast<double>(music::kLength) / music::kRate);

    std::printf("\n%-10s %-6s %9s %9s %9s %11s\n", "section", "bars", "RMS dBFS", "LUFS-like",
                "peak dBFS", "centroid Hz");
    for (const music::SectionSpan& section : music::kSections) {
        const size_t from = music::BarStart(section.firstBar), to = music::BarStart(section.endBar);
        const std::string span =
            std::to_string(section.firstBar) + "-" + std::to_string(section.endBar - 1);
        std::printf("%-10s %-6s %9.1f %9.1f %9.2f %11.0f\n", section.name, span.c_str(),
                    music::RmsDbfs(s, from, to), music::KWeightedLoudness(s, from, to),
                    music::PeakDbfs(s, from, to), music::SpectralCentroid(s, from, to));
    }
    // The shape of the whole: loudness four bars at a time.
    std::printf("\nLUFS-like by four bars, from bar 0:\n");
    for (int bar = 0; bar < music::kBars; bar += 4) {
        std::printf(" %5.1f",
                    music::KWeightedLoudness(s, music::BarStart(bar), music::BarStart(bar + 4)));
        if (bar % 44 == 40) std::printf("\n");
    }
    std::printf("\n");
    const size_t tailFrom = music::kLength - static_cast<size_t>(1.9 * music::kRate);
    std::printf("\npeak of the whole file:      %.2f dBFS\n", music::PeakDbfs(s, 0, s.Frames()));
    std::printf("peak of the last 1.9 s:      %.1f dBFS (%.2f s to %.2f s)\n",
                music::PeakDbfs(s, tailFrom, music::kLength),
                static_cast<double>(tailFrom) / music::kRate,
                static_cast<double>(music::kLength) / music::kRate);
    std::printf("peak past the timeline:      %.1f dBFS\n",
                music::PeakDbfs(s, music::kLength, s.Frames()));

    const auto similarity = music::SimilarityMatrix(music::BarFeatures(s));
    double offDiagonal = 0;
    for (size_t i = 0; i < similarity.size(); ++i)
        for (size_t j = 0; j < similarity.size(); ++j)
            if (i != j) offDiagonal += similarity[i][j];
    const double pairs = static_cast<double>(similarity.size() * (similarity.size() - 1));
    std::printf("\nbars with a near-copy (> %.2f): %.0f%%\n", kNearCopy,
                100.0 * music::NearCopyShare(similarity, kNearCopy));
    std::printf("  with one in another section: %.0f%%\n",
                100.0 * music::NearCopyShare(similarity, kNearCopy, true));
    std::printf("mean similarity of two bars:   %.3f\n", offDiagonal / pairs);
    const auto sections = music::SectionSimilarity(similarity);
    std::printf("\nmean similarity by section\n%-10s", "");
    for (const music::SectionSpan& section : music::kSections) std::printf(" %9s", section.name);
    std::printf("\n");
    for (int a = 0; a < music::kSectionCount; ++a) {
        std::printf("%-10s", music::kSections[a].name);
        for (int b = 0; b < music::kSectionCount; ++b)
            std::printf(" %9.3f", sections[static_cast<size_t>(a)][static_cast<size_t>(b)]);
        std::printf("\n");
    }
    if (bars) {
        std::printf("\nbar  closest  similarity\n");
        for (size_t i = 0; i < similarity.size(); ++i) {
            size_t best = i == 0 ? 1 : 0;
            for (size_t j = 0; j < similarity.size(); ++j)
                if (j != i && similarity[i][j] > similarity[i][best]) best = j;
            std::printf("%3zu  %7zu  %10.4f\n", i, best, similarity[i][best]);
        }
    }
    return 0;
}
