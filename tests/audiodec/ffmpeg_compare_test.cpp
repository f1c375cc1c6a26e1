// The encoded test streams (MPEG-1, MPEG-2 and MPEG-2.5 at 8 and 12 kHz,
// mono, stereo, joint stereo) against ffmpeg's decode of the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "audiodec_library.h"

namespace {

class AgainstFfmpeg : public testing::TestWithParam<const char*> {};

TEST_P(AgainstFfmpeg, Matches) {
    const std::string ffmpeg = FFMPEG_PATH;
    if (ffmpeg.empty() || !std::filesystem::exists(ffmpeg))
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string stream = std::string(FIXTURE_DIR) + "/" + GetParam();
    const std::string raw = WriteTempFile(std::string(GetParam()) + ".raw", {});
    // ffmpeg writes raw signed 16-bit little-endian samples with the stream's own channel count.
    const std::string command = ffmpeg + " -v error -y -i " + stream + " -f s16le " + raw;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint8_t> refBytes = ReadFileBytes(raw);
    std::remove(raw.c_str());

    const std::vector<audiodec::FrameInfo> frames = Frames(ReadFileBytes(stream));
    ASSERT_FALSE(frames.empty());
    size_t pairs = 0;
    for (const auto& f : frames) pairs += static_cast<size_t>(f.pairs);
    // The first frame's channel count is used for the whole reference.
    const int channels = frames[0].channels;
    AudiodecLibrary lib;
    ASSERT_EQ(lib.init(stream.c_str(), 44100), 1);
    // The library writes stereo pairs of 4 bytes each, whatever the stream's channel count.
    const std::vector<int16_t> out = lib.Read(static_cast<int>(pairs * 4));

    // Pairs are compared up to the shorter of the two outputs, which must cover more than half the
    // stream.
    const size_t count = std::min(pairs, refBytes.size() / 2 / static_cast<size_t>(channels));
    ASSERT_GT(count, pairs / 2);
    double sum = 0;
    int maxDiff = 0;
    for (size_t i = 0; i < count; ++i)
        for (int ch = 0; ch < channels; ++ch) {
            // This is reference sample ch of pair i. The library's pair i holds its channels at 2
            // * i and 2 * i + 1, so for a mono stream only the left channel is compared.
            const size_t r = i * static_cast<size_t>(channels) + static_cast<size_t>(ch);
            const int ref = static_cast<int16_t>(refBytes[2 * r] | (refBytes[2 * r + 1] << 8));
            const int diff = std::abs(out[2 * i + static_cast<size_t>(ch)] - ref);
            sum += static_cast<double>(diff) * diff;
            maxDiff = std::max(maxDiff, diff);
        }
    const double mse = sum / static_cast<double>(count * static_cast<size_t>(channels));
    const double psnr = mse > 0 ? 10.0 * std::log10(32767.0 * 32767.0 / mse) : 200.0;
    std::cout << "[ ffmpeg   ] " << GetParam() << ": PSNR " << psnr << " dB, largest difference "
              << maxDiff << std::endl;
    // The stream needs at least 96 dB overall, and no sample may be more than 1 away.
    EXPECT_GE(psnr, 96.0);
    EXPECT_LE(maxDiff, 1);
}

INSTANTIATE_TEST_SUITE_P(Streams, AgainstFfmpeg,
                         testing::Values("stereo.mp3", "mono.mp3", "lsf.mp3", "mpeg25_8k.mp3",
                                         "mpeg25_12k.mp3"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             std::string s = param.param;
                             // Named by the file name up to its first dot, so stereo.mp3 becomes
                             // stereo.
                             return s.substr(0, s.find('.'));
                         });

}  // namespace
