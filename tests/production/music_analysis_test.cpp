// The measures music_report prints, on signals whose answers are known.
#include "tools/production/music_analysis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/production/music_layout.h"

namespace {

using namespace music;

constexpr double kPi = 3.14159265358979323846;

// The whole timeline, every bar a tone of the Hz that `hzOfBar` gives, in
// both channels, with a short rise and fall in every beat.
template <typename HzOfBar>
StereoSignal Piece(HzOfBar hzOfBar) {
    StereoSignal s;
    s.left.resize(kLength);
    for (int bar = 0; bar < kBars; ++bar) {
        const double hz = hzOfBar(bar);
        for (size_t i = 0; i < static_cast<size_t>(kBar); ++i) {
            const double inBeat = static_cast<double>(i % kBeat) / kBeat;
            const double envelope = std::exp(-4.0 * inBeat);
            s.left[BarStart(bar) + i] =
                static_cast<float>(0.3 * envelope * std::sin(2.0 * kPi * hz * i / kRate));
        }
    }
    s.right = s.left;
    return s;
}

TEST(MusicAnalysis, LevelsOfASine) {
    StereoSignal s;
    for (size_t i = 0; i < static_cast<size_t>(kRate); ++i)
        s.left.push_back(static_cast<float>(0.1 * std::sin(2.0 * kPi * 997.0 * i / kRate)));
    s.right = s.left;
    EXPECT_NEAR(PeakDbfs(s, 0, s.Frames()), -20.0, 0.01);
    EXPECT_NEAR(RmsDbfs(s, 0, s.Frames()), -23.01, 0.01);
    // A 1 kHz tone at -20 dBFS in both channels reads -20 LUFS.
    EXPECT_NEAR(KWeightedLoudness(s, kRate / 2, s.Frames()), -20.0, 0.1);
    EXPECT_NEAR(SpectralCentroid(s, 0, s.Frames()), 997.0, 30.0);
    // Spans past the end are cut; empty ones are silent.
    EXPECT_NEAR(PeakDbfs(s, 0, 10 * s.Frames()), -20.0, 0.01);
    EXPECT_EQ(RmsDbfs(s, s.Frames(), s.Frames() + 5), -200.0);
}

TEST(MusicAnalysis, RepeatedBarsAreNearCopies) {
    const auto similarity = SimilarityMatrix(BarFeatures(Piece([](int) { return 440.0; })));
    ASSERT_EQ(similarity.size(), static_cast<size_t>(kBars));
    EXPECT_NEAR(similarity[3][50], 1.0, 1e-3);
    EXPECT_DOUBLE_EQ(NearCopyShare(similarity, 0.98), 1.0);
    EXPECT_DOUBLE_EQ(NearCopyShare(similarity, 0.98, true), 1.0);
}

TEST(MusicAnalysis, SectionsOfTheirOwnAreToldApart) {
    // Each section its own pitch class, a fourth from the one before;
    // within a section, every bar alike.
    const auto similarity = SimilarityMatrix(BarFeatures(Piece([](int bar) {
        return 880.0 * std::pow(2.0, (5 * static_cast<int>(SectionOf(bar)) % 12) / 12.0);
    })));
    EXPECT_DOUBLE_EQ(NearCopyShare(similarity, 0.98), 1.0);
    EXPECT_DOUBLE_EQ(NearCopyShare(similarity, 0.98, true), 0.0);
    const auto sections = SectionSimilarity(similarity);
    for (int a = 0; a < kSectionCount; ++a)
        for (int b = 0; b < kSectionCount; ++b)
            if (a != b) {
                EXPECT_LT(sections[a][b], sections[a][a] - 0.1) << a << " " << b;
            }
}

TEST(MusicAnalysis, SilentBarsAreLikeNoOther) {
    const auto similarity = SimilarityMatrix(BarFeatures(Piece([](int) { return 0.0; })));
    EXPECT_DOUBLE_EQ(similarity[0][1], 0.0);
    EXPECT_DOUBLE_EQ(NearCopyShare(similarity, 0.98), 0.0);
}

}  // namespace
