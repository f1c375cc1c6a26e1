// cwtool decode: the WAV it writes holds exactly the library's output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "audiodec_library.h"

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    // Little-endian. The top byte is widened to uint32 first, so shifting it by 24 stays unsigned.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

struct DecodeCase {
    const char* options;
    int rate;
    int channels;
};

TEST(CwtoolDecode, WritesTheWholeStreamAsWav) {
    if (!std::filesystem::exists(CWTOOL_PATH))
        GTEST_SKIP() << "cwtool not built at " << CWTOOL_PATH;
    size_t pairs = 0;
    for (const auto& f : Frames(ReadFileBytes(STEREO_STREAM)))
        pairs += static_cast<size_t>(f.pairs);

    for (const DecodeCase c :
         {DecodeCase{"", 44100, 2}, DecodeCase{"--mono", 44100, 1},
          DecodeCase{"--rate 22050", 22050, 2}, DecodeCase{"--rate 32000 --mono", 32000, 1}}) {
        SCOPED_TRACE(c.options);
        // The empty file gives cwtool a temp path to write to.
        const std::string out = WriteTempFile("decoded.wav", {});
        const std::string command =
            std::string(CWTOOL_PATH) + " decode " + STEREO_STREAM + " " + out + " " + c.options;
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::vector<uint8_t> wav = ReadFileBytes(out);
        std::remove(out.c_str());
        // The header is a fixed 44 bytes: byte 22 is the channel count's low byte, byte 24 the
        // sample rate and byte 40 the data size. The file must hold nothing past the data.
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        EXPECT_EQ(wav[22], c.channels);
        EXPECT_EQ(Le32(wav, 24), static_cast<uint32_t>(c.rate));
        const uint32_t dataBytes = Le32(wav, 40);
        ASSERT_EQ(wav.size(), 44u + dataBytes);

        AudiodecLibrary lib;
        ASSERT_EQ(lib.init(STEREO_STREAM, c.rate), 1);
        // Stereo flag 1 for two channels and 0 for the mix-down, read to the same byte count as
        // the WAV data.
        const std::vector<int16_t> expected =
            lib.Read(static_cast<int>(dataBytes), c.channels == 2 ? 1 : 0);
        EXPECT_EQ(std::memcmp(wav.data() + 44, expected.data(), dataBytes), 0);
        // All of the stream is there: the library has nothing left after it.
        EXPECT_EQ(lib.Read(8192), std::vector<int16_t>(4096, 0));
        // Only at 44100 Hz does the data size equal pairs times 2 bytes per channel.
        if (c.rate == 44100) {
            EXPECT_EQ(dataBytes, pairs * static_cast<size_t>(2 * c.channels));
        }
    }
    // A missing input must give a non-zero exit status.
    EXPECT_NE(
        std::system(
            (std::string(CWTOOL_PATH) + " decode /nonexistent.mp3 /tmp/x.wav 2>/dev/null").c_str()),
        0);
}

}  // namespace
