// Files written by VideoFile, read back through libavformat and libavcodec.
#include "platform/video/video_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "video_probe.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, which are used to compare two written files byte for byte.
std::vector<char> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Four colour quarters, with a one-pixel frame of white: a picture whose
// layout survives the encoder and shows a misplaced pixel row or column.
std::vector<uint32_t> Quarters(int w, int h, int shift) {
    std::vector<uint32_t> p(static_cast<size_t>(w) * h);
    static const uint32_t kColours[4] = {0xC02020, 0x20A040, 0x3040D0, 0xE0C060};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // quarter is 0 for the top-left, 1 for the top-right, 2 for the bottom-left and 3 for
            // the bottom-right. With w = 32, pixel (20, 5) is quarter 1, which gives 0x20A040 at
            // shift 0 and kColours[2] at shift 1.
            const int quarter = (x >= w / 2) + 2 * (y >= h / 2);
            p[static_cast<size_t>(y) * w + x] = edge ? 0xFFFFFF : kColours[(quarter + shift) % 4];
        }
    return p;
}

// Returns the largest difference across the three 8-bit channels. 0xC02020 against 0xC82020 gives
// 8.
int Distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8)
        d = std::max(d,
                     std::abs(static_cast<int>(a >> s & 0xFF) - static_cast<int>(b >> s & 0xFF)));
    return d;
}

class VideoFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder name holds the process id and the test's name, so runs and tests each get
        // their own folder. Anything left there from an earlier run is removed first.
        dir_ = fs::path(testing::TempDir()) /
               ("video_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // frames pictures of 32 x 24 (one in every 10 a different one) and the
    // sound of a 441 Hz tone at the same length, into a 64 x 48 file.
    std::string Write(const fs::path& path, int frames) {
        VideoFileFormat format;
        format.width = 64;
        format.height = 48;
        format.framesPerSecond = 25;
        std::string error;
        auto file = VideoFile::Create(path.string(), format, &error);
        if (!file) return error;
        // This is the number of sample frames per picture. At 44100 Hz and 25 fps, which the probe
        // later expects, it comes to 1764.
        const int samplesPerFrame = format.sampleRate / format.framesPerSecond;
        // The sound is stereo and interleaved, so each sample frame takes two int16 values.
        std::vector<int16_t> sound(static_cast<size_t>(samplesPerFrame) * 2);
        for (int n = 0; n < frames; ++n) {
            // The quarters rotate every 10 frames, so frames 0 to 9 share shift 0.
            const std::vector<uint32_t> picture = Quarters(32, 24, n / 10);
            if (!file->AddFrame(picture.data(), 32, 24)) return file->Error();
            for (int i = 0; i < samplesPerFrame; ++i) {
                // Time comes from the absolute sample index, so the sine carries on without a
                // break from one frame's block to the next.
                const double t = static_cast<double>(n * samplesPerFrame + i) / format.sampleRate;
                sound[2 * i] = sound[2 * i + 1] =
                    static_cast<int16_t>(8000 * std::sin(2 * M_PI * 441 * t));
            }
            if (!file->AddSound(sound.data(), static_cast<size_t>(samplesPerFrame)))
                return file->Error();
        }
        // Until Finish, the data lives under the name with ".part" added, and the final name must
        // not exist yet.
        if (fs::exists(path)) return "the name was taken before Finish";
        if (!fs::exists(path.string() + ".part")) return "no temporary file";
        if (!file->Finish()) return file->Error();
        if (file->Frames() != frames) return "frames miscounted";
        // An empty string means success, and the callers assert on it.
        return {};
    }

    fs::path dir_;
};

TEST_F(VideoFileTest, WritesH264AndAacTracksThatDecodeToWhatWasGiven) {
    const fs::path path = dir_ / "out.mp4";
    // 50 frames at 25 fps should last 2.0 s.
    ASSERT_EQ(Write(path, 50), "");
    EXPECT_FALSE(fs::exists(path.string() + ".part"));
    const ProbedFile probe = ProbeVideoFile(path.string());
    ASSERT_EQ(probe.error, "");
    EXPECT_EQ(probe.tracks, 2);
    EXPECT_EQ(probe.video.codec, "h264");
    EXPECT_EQ(probe.video.width, 64);
    EXPECT_EQ(probe.video.height, 48);
    EXPECT_EQ(probe.video.pixelFormat, "yuv420p");
    EXPECT_EQ(probe.video.decoded, 50);
    EXPECT_NEAR(probe.video.duration, 2.0, 1e-6);
    EXPECT_EQ(probe.audio.codec, "aac");
    EXPECT_EQ(probe.audio.sampleRate, 44100);
    EXPECT_EQ(probe.audio.channels, 2);
    // The sound may differ from 2 s by up to one AAC frame of 1024 samples.
    EXPECT_NEAR(probe.audio.duration, 2.0, 1024.0 / 44100);
    EXPECT_NEAR(probe.duration, 2.0, 1024.0 / 44100);

    // The first picture, each source pixel a 2 x 2 block.
    const std::vector<uint32_t> expected = Quarters(32, 24, 0);
    ASSERT_EQ(probe.firstPicture.size(), 64u * 48u);
    int worst = 0;
    // Each 32 × 24 source pixel becomes a 2 × 2 block in the 64 × 48 file. Output (x, y) is
    // compared with source (x/2, y/2), allowing 24 levels per channel for encoding loss.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            worst = std::max(
                worst, Distance(probe.firstPicture[y * 64 + x], expected[(y / 2) * 32 + x / 2]));
    EXPECT_LE(worst, 24);

    // The tone: as loud as it went in (8000 / 32768 peak, an RMS of 0.173).
    double sum = 0;
    // 4096 interleaved values are 2048 stereo sample frames.
    const size_t skip = 2 * 2048;  // past the encoder's start-up
    for (size_t i = skip; i < probe.sound.size(); ++i) sum += probe.sound[i] * probe.sound[i];
    const double rms = std::sqrt(sum / static_cast<double>(probe.sound.size() - skip));
    // A sine of peak A has an RMS of A/√2. Here 8000/32768 ≈ 0.244, which gives about 0.173.
    EXPECT_NEAR(rms, 8000 / 32768.0 / std::sqrt(2.0), 0.01);
}

TEST_F(VideoFileTest, TheSameInputMakesTheSameFile) {
    ASSERT_EQ(Write(dir_ / "a.mp4", 30), "");
    ASSERT_EQ(Write(dir_ / "b.mp4", 30), "");
    const ProbedFile a = ProbeVideoFile((dir_ / "a.mp4").string());
    const ProbedFile b = ProbeVideoFile((dir_ / "b.mp4").string());
    ASSERT_FALSE(a.video.packets.empty());
    ASSERT_FALSE(a.audio.packets.empty());
    // The same input must give identical packets on both tracks and identical file bytes.
    EXPECT_TRUE(a.video.packets == b.video.packets);
    EXPECT_TRUE(a.audio.packets == b.audio.packets);
    EXPECT_TRUE(Bytes(dir_ / "a.mp4") == Bytes(dir_ / "b.mp4"));
}

TEST_F(VideoFileTest, ANameWithAColonIsAFileName) {
    const fs::path old = fs::current_path();
    fs::current_path(dir_);
    // libavformat reads a name prefix before a colon as a protocol. The file must still be written
    // under this very name, relative to the current folder.
    const std::string result = Write("take:1.mp4", 2);
    fs::current_path(old);
    ASSERT_EQ(result, "");
    EXPECT_EQ(ProbeVideoFile((dir_ / "take:1.mp4").string()).video.decoded, 2);
}

TEST_F(VideoFileTest, FailuresSayWhyAndLeaveNoFile) {
    fs::create_directories(dir_ / "folder.mp4");
    struct Case {
        fs::path path;
        int width;
        std::string message;
    };
    // When the folder is missing, the message names the ".part" path. When the name is a folder,
    // it names the final path. An odd width is refused before any file is opened.
    const std::vector<Case> cases = {
        {dir_ / "missing" / "out.mp4", 64,
         "Could not write " + (dir_ / "missing" / "out.mp4.part").string() +
             ": No such file or directory"},
        {dir_ / "folder.mp4", 64,
         "Could not write " + (dir_ / "folder.mp4").string() + ": it is a folder"},
        {dir_ / "odd.mp4", 63, "The picture size must be even numbers of pixels"},
    };
    for (const Case& c : cases) {
        VideoFileFormat format;
        format.width = c.width;
        format.height = 48;
        std::string error;
        EXPECT_EQ(VideoFile::Create(c.path.string(), format, &error), nullptr);
        EXPECT_EQ(error, c.message);
    }
    // After the three failures, only the folder made by this test remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(VideoFileTest, AFileDroppedBeforeFinishIsRemoved) {
    const fs::path path = dir_ / "dropped.mp4";
    VideoFileFormat format;
    format.width = 64;
    format.height = 48;
    std::string error;
    auto file = VideoFile::Create(path.string(), format, &error);
    ASSERT_NE(file, nullptr) << error;
    const std::vector<uint32_t> picture = Quarters(32, 24, 0);
    for (int n = 0; n < 5; ++n) ASSERT_TRUE(file->AddFrame(picture.data(), 32, 24));
    EXPECT_TRUE(fs::exists(path.string() + ".part"));
    // Dropping the file before Finish must remove its ".part" file and leave the folder empty.
    file.reset();
    EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
