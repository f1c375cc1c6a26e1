// The built music, decoded by the music library, against its contract: it
// never clips, it is silent from bar 87 on (the timeline's last 1.92 s), the
// finale is louder and brighter than the main part, and the last chord
// strikes on bar 84. The WAV it is encoded from ends with the timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/audiodec/audiodec_library.h"
#include "tools/production/music_analysis.h"
#include "tools/production/music_layout.h"
#include "tools/wav/wav_file.h"

namespace {

using namespace music;

// The whole file as the player gets it: 44.1 kHz stereo from its start.
const StereoSignal& Decoded() {
    static const StereoSignal signal = [] {
        StereoSignal s;
        const std::vector<uint8_t> file = ReadFileBytes(MUSIC_FILE);
        const size_t pairs = audiodec::OutputPairs(Frames(file), kRate);
        AudiodecLibrary library;
        if (!library.ok() || !library.init(MUSIC_FILE, kRate)) return s;
        const std::vector<int16_t> pcm = library.Read(static_cast<int>(pairs * 4));
        s.left.resize(pairs);
        s.right.resize(pairs);
        for (size_t i = 0; i < pairs; ++i) {
            s.left[i] = static_cast<float>(pcm[2 * i]) / 32768.0f;
            s.right[i] = static_cast<float>(pcm[2 * i + 1]) / 32768.0f;
        }
        return s;
    }();
    return signal;
}

size_t SectionStart(Section s) {
    return BarStart(kSections[s].firstBar);
}

size_t SectionEnd(Section s) {
    return BarStart(kSections[s].endBar);
}

TEST(MusicContract, CoversTheTimelineAndNeverClips) {
    const StereoSignal& s = Decoded();
    ASSERT_GE(s.Frames(), kLength);
    EXPECT_LT(PeakDbfs(s, 0, s.Frames()), -0.3);
    // Not silent either: the loud parts come near full scale.
    EXPECT_GT(PeakDbfs(s, SectionStart(kFinale), SectionEnd(kFinale)), -6.0);
}

TEST(MusicContract, SilentOverTheTimelinesLastSecondsAndAfter) {
    const StereoSignal& s = Decoded();
    ASSERT_GE(s.Frames(), kLength);
    // From bar 87 on: the timeline's last 1.92 s and the decoder's padding.
    EXPECT_LT(PeakDbfs(s, BarStart(87), s.Frames()), -60.0);
    // Still sounding a few seconds before: the chord rings out.
    EXPECT_GT(PeakDbfs(s, BarStart(85), BarStart(86)), -40.0);
}

// The synthesised WAV holds exactly the timeline, its end already silent.
TEST(MusicContract, WavSpansTheTimeline) {
    WavSound wav;
    ASSERT_TRUE(ReadWavFile(MUSIC_WAV, &wav));
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, kRate);
    EXPECT_EQ(wav.Frames(), kLength);
    int16_t loudest = 0;
    for (size_t i = (BarStart(87) - kCodecDelay) * 2; i < wav.samples.size(); ++i)
        loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(wav.samples[i])));
    EXPECT_LT(loudest, 33);  // -60 dBFS
}

TEST(MusicContract, FinaleLouderAndBrighterThanTheMainPart) {
    const StereoSignal& s = Decoded();
    ASSERT_GE(s.Frames(), kLength);
    const double main = KWeightedLoudness(s, SectionStart(kMain), SectionEnd(kMain));
    const double finale = KWeightedLoudness(s, SectionStart(kFinale), SectionEnd(kFinale));
    EXPECT_GT(finale, main + 1.5);
    EXPECT_GT(SpectralCentroid(s, SectionStart(kFinale), SectionEnd(kFinale)),
              1.1 * SpectralCentroid(s, SectionStart(kMain), SectionEnd(kMain)));
}

TEST(MusicContract, LastChordStrikesOnBar84AfterQuietBars) {
    const StereoSignal& s = Decoded();
    ASSERT_GE(s.Frames(), kLength);
    const size_t hit = BarStart(84);
    // The beat before the chord is far quieter than the chord's first beat.
    const double before = RmsDbfs(s, hit - kBeat / 2, hit - kBeat / 16);
    const double after = RmsDbfs(s, hit, hit + kBeat / 2);
    EXPECT_GT(after, before + 12.0);
    // The attack lands within 10 ms of the beat.
    const double early = PeakDbfs(s, hit - kRate / 20, hit - kRate / 100);
    EXPECT_LT(early, PeakDbfs(s, hit, hit + kRate / 100) - 10.0);
}

}  // namespace
