// The music's waveform: the levels give the lowest and highest sample under
// every column at every zoom, as a walk over the samples does; the real
// music is decoded in the background through a copy of the music library,
// while the process's own library stays free.
#include "editor/waveform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "audiodec/stream_scan.h"

namespace {

TEST(Waveform, ColumnsHoldTheExtremesOfTheirSamplesAtEveryZoom) {
    // Ten seconds of a rising tone under a slow swell, both channels apart.
    const int seconds = 10;
    std::vector<int16_t> pairs(static_cast<size_t>(Waveform::kRate) * seconds * 2);
    for (size_t i = 0; i < pairs.size() / 2; ++i) {
        const double t = static_cast<double>(i) / Waveform::kRate;
        const double swell = 0.5 + 0.5 * std::sin(t * 1.3);
        pairs[2 * i] = static_cast<int16_t>(30000 * swell * std::sin(t * (200 + 40 * t)));
        pairs[2 * i + 1] = static_cast<int16_t>(20000 * swell * std::cos(t * 90));
    }
    Waveform waveform;
    waveform.BuildFrom(pairs);
    ASSERT_TRUE(waveform.Ready());
    EXPECT_NEAR(waveform.Length(), seconds, 0.01);
    std::vector<float> low, high;
    // From a column per block to the whole music in a few columns, and
    // columns before and after the music.
    for (double step : {64.0 / 44100, 0.004, 0.05, 0.7, 4.0}) {
        const double from = -3 * step;
        const int count = static_cast<int>((seconds + 6 * step) / step);
        ASSERT_TRUE(waveform.Peaks(from, step, count, &low, &high));
        for (int c = 0; c < count; c += std::max(1, count / 97)) {
            const double start = from + step * c;
            if (start + step <= 0 || start >= seconds) {
                EXPECT_EQ(low[c], 0.0f);
                EXPECT_EQ(high[c], 0.0f);
                continue;
            }
            // The column covers at least its own samples.
            auto pair = [](double s) { return static_cast<int64_t>(std::floor(s * 44100)); };
            const int64_t first = std::max<int64_t>(pair(start), 0);
            const int64_t last = std::min<int64_t>(pair(start + step), pairs.size() / 2);
            int16_t lo = INT16_MAX, hi = INT16_MIN;
            for (int64_t i = first; i < last; ++i)
                for (int k = 0; k < 2; ++k) {
                    lo = std::min(lo, pairs[static_cast<size_t>(2 * i + k)]);
                    hi = std::max(hi, pairs[static_cast<size_t>(2 * i + k)]);
                }
            if (first >= last) continue;
            EXPECT_LE(low[c], lo / 32768.0f) << step << " " << c;
            EXPECT_GE(high[c], hi / 32768.0f) << step << " " << c;
            // Not wider than the blocks around the column (a block is at
            // most a column wide).
            const int64_t a = std::max<int64_t>(pair(start - step) - 64, 0);
            const int64_t b = std::min<int64_t>(pair(start + 2 * step) + 64, pairs.size() / 2);
            int16_t wideLo = INT16_MAX, wideHi = INT16_MIN;
            for (int64_t i = a; i < b; ++i)
                for (int k = 0; k < 2; ++k) {
                    wideLo = std::min(wideLo, pairs[static_cast<size_t>(2 * i + k)]);
                    wideHi = std::max(wideHi, pairs[static_cast<size_t>(2 * i + k)]);
                }
            EXPECT_GE(low[c], wideLo / 32768.0f) << step << " " << c;
            EXPECT_LE(high[c], wideHi / 32768.0f) << step << " " << c;
        }
    }
}

TEST(Waveform, TheMusicIsDecodedInTheBackgroundThroughACopyOfTheLibrary) {
    const std::string music = std::string(DATA_DIR) + "mirador.mp3";
    Waveform waveform;
    waveform.Start(music, std::string(PLAYER_DIR) + "audiodec.so");
    const auto began = std::chrono::steady_clock::now();
    while (!waveform.Ready() && waveform.Problem().empty() &&
           std::chrono::steady_clock::now() - began < std::chrono::minutes(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(waveform.Ready()) << waveform.Problem();
    std::ifstream in(music, std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    const double length = static_cast<double>(audiodec::OutputPairs(
                              audiodec::ScanStream(image.data(), image.size()), 44100)) /
                          44100;
    EXPECT_NEAR(waveform.Length(), length, 0.01);
    std::printf("waveform of %s (%.1f s of music): computed in %.3f s\n", music.c_str(), length,
                waveform.Seconds());
    // Music is there: loud columns somewhere in the middle.
    std::vector<float> low, high;
    ASSERT_TRUE(waveform.Peaks(0, 1.0, static_cast<int>(length), &low, &high));
    float loudest = 0;
    for (size_t i = 0; i < high.size(); ++i) loudest = std::max({loudest, high[i], -low[i]});
    EXPECT_GT(loudest, 0.2f);

    // A file that is not music says so.
    Waveform none;
    none.Start(std::string(DATA_DIR) + "nothing.mp3", std::string(PLAYER_DIR) + "audiodec.so");
    while (!none.Ready() && none.Problem().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(none.Ready());
    EXPECT_EQ(none.Problem(), "cannot read " + std::string(DATA_DIR) + "nothing.mp3");
}

}  // namespace
