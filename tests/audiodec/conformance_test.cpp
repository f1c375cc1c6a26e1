// Decodes every conformance stream through the library's exports and holds
// it to the accuracy bounds against its reference output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "audiodec_library.h"

namespace {

// CW_SHARED_DIR, when set, overrides the compiled-in SOURCE_SHARED_DIR.
std::string ConformanceDir() {
    const char* env = std::getenv("CW_SHARED_DIR");
    const std::string base = env ? env : SOURCE_SHARED_DIR;
    return base + "/mp3-conformance";
}

// Each name has a .bit stream and a .pcm reference of little-endian 16-bit samples in the same
// directory.
const char* const kStreams[] = {"l1-fl1",
                                "l1-fl2",
                                "l1-fl3",
                                "l2-fl10",
                                "l2-fl11",
                                "l2-fl12",
                                "l3-compl",
                                "l3-he_44khz",
                                "l3-si",
                                "l3-si_huff",
                                "l3-sin1k0db",
                                "l3-hecommon",
                                "M2L3_compl24",
                                "M2L3_bitrate_22_all",
                                "gen-l2-lsf24",
                                "gen-l3-mixed-long",
                                "gen-l3-lsf-is-pos",
                                "gen-l3-lsf-is-top"};

class Conformance : public testing::TestWithParam<const char*> {};

TEST_P(Conformance, MatchesReference) {
    const std::string dir = ConformanceDir();
    const std::string name = GetParam();
    const std::string bit = dir + "/" + name + ".bit";
    if (!std::filesystem::exists(bit)) GTEST_SKIP() << "conformance streams not found in " << dir;

    const std::vector<uint8_t> stream = ReadFileBytes(bit);
    const std::vector<uint8_t> refBytes = ReadFileBytes(dir + "/" + name + ".pcm");
    const std::vector<audiodec::FrameInfo> frames = Frames(stream);
    ASSERT_FALSE(frames.empty());
    size_t pairs = 0;
    for (const auto& f : frames) pairs += static_cast<size_t>(f.pairs);

    AudiodecLibrary lib;
    ASSERT_TRUE(lib.ok());
    // 1 means success, and the output runs at 44100 Hz.
    ASSERT_EQ(lib.init(bit.c_str(), 44100), 1);
    // Four bytes per pair, because the output is always two 16-bit channels, even for mono frames.
    const std::vector<int16_t> out = lib.Read(static_cast<int>(pairs * 4));

    // The reference holds each frame with its own channel count; a one-channel
    // frame is held to the left channel (and the right must equal it).
    const size_t refCount = refBytes.size() / 2;
    double sumSquares = 0;
    int maxDiff = 0;
    size_t badDiffs = 0;
    size_t monoMismatch = 0;
    size_t compared = 0;  // samples
    size_t pairsCompared = 0;
    // r indexes reference samples and advances by each frame's channel count. i indexes output
    // pairs, two samples each.
    size_t r = 0;
    size_t i = 0;
    for (const audiodec::FrameInfo& frame : frames) {
        const size_t channels = static_cast<size_t>(frame.channels);
        // Stops once the reference runs short, so a short reference only lowers the count
        // compared.
        for (int k = 0; k < frame.pairs && r + channels <= refCount; ++k, ++i, r += channels) {
            for (size_t ch = 0; ch < channels; ++ch) {
                const size_t at = r + ch;
                // Two bytes, low byte first, read as a signed 16-bit sample.
                const int ref =
                    static_cast<int16_t>(refBytes[2 * at] | (refBytes[2 * at + 1] << 8));
                const int got = out[2 * i + ch];
                const int diff = std::abs(got - ref);
                sumSquares += static_cast<double>(diff) * diff;
                maxDiff = std::max(maxDiff, diff);
                const bool clipped = got == 32766 || got == -32767;
                // A difference of 1 always passes. A difference of 2 passes only when the output
                // sits at 32766 or -32767, and anything larger fails.
                if (diff > 2 || (diff == 2 && !clipped)) ++badDiffs;
            }
            if (channels == 1 && out[2 * i] != out[2 * i + 1]) ++monoMismatch;
            compared += channels;
            ++pairsCompared;
        }
    }
    ASSERT_GT(compared, 0u);
    const double mse = sumSquares / static_cast<double>(compared);
    // An mse of 1 would give 10 * log10(32767²) ≈ 90.3 dB, so the 96 dB bound needs an mse below
    // about 0.27. A perfect match reports 200.
    const double psnr = mse > 0 ? 10.0 * std::log10(32767.0 * 32767.0 / mse) : 200.0;
    std::cout << "[ stream   ] " << name << ": PSNR " << psnr << " dB, largest difference "
              << maxDiff << ", " << pairsCompared << " sample frames compared" << std::endl;
    RecordProperty("psnr", std::to_string(psnr));
    RecordProperty("max_diff", maxDiff);
    EXPECT_GE(psnr, 96.0);
    EXPECT_EQ(badDiffs, 0u) << "differences above 1 away from clipping";
    EXPECT_EQ(monoMismatch, 0u) << "mono stream with unequal channels";
}

// Each '-' becomes '_' because gtest parameter names may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Streams, Conformance, testing::ValuesIn(kStreams),
                         [](const testing::TestParamInfo<const char*>& param) {
                             std::string s = param.param;
                             for (char& c : s)
                                 if (c == '-') c = '_';
                             return s;
                         });

}  // namespace
