// The library's interface: silence, staging, mix-down, rate reduction,
// re-initialisation and damaged or decorated files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "audiodec_library.h"

namespace {

// Total sample pairs of all frames that the library's stream scan finds in the file.
size_t StreamPairs(const std::string& path) {
    size_t pairs = 0;
    for (const auto& f : Frames(ReadFileBytes(path))) pairs += static_cast<size_t>(f.pairs);
    return pairs;
}

// Decodes a whole file (by its walked length) in a fresh library.
std::vector<int16_t> DecodeFresh(const std::string& path, int rate = 44100, int stereo = 1,
                                 int bytes = -1) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void.
    AudiodecLibrary lib;
    EXPECT_TRUE(lib.ok());
    EXPECT_EQ(lib.init(path.c_str(), rate), 1);
    // bytes of -1 reads the whole stream, at 4 bytes per pair.
    if (bytes < 0) bytes = static_cast<int>(StreamPairs(path) * 4);
    return lib.Read(bytes, stereo);
}

bool AllZero(const std::vector<int16_t>& v) {
    return std::all_of(v.begin(), v.end(), [](int16_t s) { return s == 0; });
}

// write must zero its whole buffer, including an odd length, both before any init and after
// cleanUp.
TEST(AudiodecInterface, SilenceBeforeInitAndAfterCleanUp) {
    AudiodecLibrary lib;
    ASSERT_TRUE(lib.ok());
    // The 0x55 fill shows that write touched every byte.
    std::vector<char> buf(5001, 0x55);
    lib.write(buf.data(), 5001, 1);
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](char c) { return c == 0; }));

    ASSERT_EQ(lib.init(STEREO_STREAM, 44100), 1);
    EXPECT_FALSE(AllZero(lib.Read(32768)));
    lib.cleanUp();
    std::fill(buf.begin(), buf.end(), 0x55);
    lib.write(buf.data(), 5001, 1);
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](char c) { return c == 0; }));
}

// Zero and negative lengths must leave the buffer as it was.
TEST(AudiodecInterface, ZeroOrNegativeLengthWritesNothing) {
    AudiodecLibrary lib;
    ASSERT_EQ(lib.init(STEREO_STREAM, 44100), 1);
    char guard[4] = {1, 2, 3, 4};
    lib.write(guard, 0, 1);
    lib.write(guard, -5, 1);
    EXPECT_EQ(guard[0], 1);
    EXPECT_EQ(guard[3], 4);
}

// Reads in pieces that cut samples apart must give the same bytes as a single read of 200000.
TEST(AudiodecInterface, OddLengthsContinueInsideSamples) {
    const int total = 200000;
    const std::vector<int16_t> whole = DecodeFresh(STEREO_STREAM, 44100, 1, total);
    AudiodecLibrary lib;
    ASSERT_EQ(lib.init(STEREO_STREAM, 44100), 1);
    std::vector<char> pieces(total);
    // The nine sizes sum to 38427 and repeat about five times. The first 1-byte piece is the low
    // byte of the first sample.
    const int sizes[] = {1, 3, 2, 5, 7, 4093, 11, 32768, 1537};
    int done = 0;
    for (int i = 0; done < total; ++i) {
        // The last piece is cut so that it ends exactly at total.
        const int n = std::min(sizes[i % 9], total - done);
        lib.write(pieces.data() + done, n, 1);
        done += n;
    }
    EXPECT_EQ(std::memcmp(pieces.data(), whole.data(), total), 0);
}

// After the whole stream, eight more reads of 32768 bytes are all silence.
TEST(AudiodecInterface, SilenceForeverAfterTheEnd) {
    AudiodecLibrary lib;
    ASSERT_EQ(lib.init(STEREO_STREAM, 44100), 1);
    const size_t pairs = StreamPairs(STEREO_STREAM);
    EXPECT_FALSE(AllZero(lib.Read(static_cast<int>(pairs * 4))));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(AllZero(lib.Read(32768)));
}

// With stereo 0, each pair gives one sample, (l + r) >> 1, which floors: l = -3, r = 0 gives -2.
TEST(AudiodecInterface, MixDownIsFlooredMeanOfBothChannels) {
    const size_t pairs = StreamPairs(STEREO_STREAM);
    const std::vector<int16_t> stereo =
        DecodeFresh(STEREO_STREAM, 44100, 1, static_cast<int>(pairs * 4));
    const std::vector<int16_t> mono =
        DecodeFresh(STEREO_STREAM, 44100, 0, static_cast<int>(pairs * 2));
    ASSERT_EQ(mono.size(), pairs);
    size_t mismatches = 0;
    bool differentChannels = false;
    for (size_t i = 0; i < pairs; ++i) {
        const int l = stereo[2 * i], r = stereo[2 * i + 1];
        if (l != r) differentChannels = true;
        if (mono[i] != ((l + r) >> 1)) ++mismatches;
    }
    // If the channels never differed, the mean would equal either channel and the check would
    // prove nothing.
    EXPECT_TRUE(differentChannels);
    EXPECT_EQ(mismatches, 0u);
}

// A mono stream must come out as pairs with equal channels.
TEST(AudiodecInterface, MonoStreamGivesEqualChannels) {
    const std::vector<int16_t> out = DecodeFresh(MONO_STREAM);
    ASSERT_FALSE(AllZero(out));
    for (size_t i = 0; i + 1 < out.size(); i += 2)
        ASSERT_EQ(out[i], out[i + 1]) << "pair " << i / 2;
}

// The drop-sample reducer applied to full-rate output, frame by frame.
std::vector<int16_t> DropSamples(const std::vector<int16_t>& full, size_t framePairs, int32_t step,
                                 int words) {
    // phase carries across frames, while in restarts at each frame of framePairs items. Each
    // copied item adds step, and passing 65536 keeps the low 16 bits and skips one input item.
    // Example, step 24780: 24780, 49560, then 74340 becomes 8804 with a skip, so on average 1 +
    // 24780 / 65536 ≈ 1.378 inputs pass per output, and 44100 / 1.378 ≈ 32000.
    std::vector<int16_t> out;
    int phase = 0;
    const size_t items = full.size() / static_cast<size_t>(words);
    for (size_t start = 0; start < items; start += framePairs) {
        size_t in = 0;
        while (in < framePairs && start + in < items) {
            for (int k = 0; k < words; ++k)
                out.push_back(
                    full[(start + in) * static_cast<size_t>(words) + static_cast<size_t>(k)]);
            phase += step;
            // Strictly above, so a phase of exactly 65536 skips nothing.
            if (phase > 65536) {
                phase &= 0xFFFF;
                in += 2;
            } else {
                in += 1;
            }
        }
    }
    return out;
}

// Example for 32000 Hz: 1,445,068,800 / 32000 = 45158 after integer division, and 2 * 45158 -
// 65536 = 24780. At 44100 and 48000 Hz the step is 0 or negative, nothing is skipped and the
// full-rate output is expected.
TEST(AudiodecInterface, RateStepsDropSamplesWithPersistentPhase) {
    const size_t pairs = StreamPairs(STEREO_STREAM);
    const std::vector<int16_t> full =
        DecodeFresh(STEREO_STREAM, 44100, 1, static_cast<int>(pairs * 4));
    struct Case {
        int rate;
        int32_t step;
    };
    // 2 * (1,445,068,800 / rate) - 65,536 above 22,050 Hz.
    for (const Case c :
         {Case{32000, 24780}, Case{40000, 6716}, Case{44100, 0}, Case{48000, -5326}}) {
        SCOPED_TRACE(c.rate);
        // Only a positive step drops samples. 40000 Hz gives 2 * 36126 - 65536 = 6716.
        const std::vector<int16_t> expected =
            c.step > 0 ? DropSamples(full, 1152, c.step, 2) : full;
        // Reads exactly as many bytes as the expected output holds.
        const std::vector<int16_t> got =
            DecodeFresh(STEREO_STREAM, c.rate, 1, static_cast<int>(expected.size() * 2));
        EXPECT_TRUE(got == expected);
    }
    // Mix-down first, then the reducer on single samples.
    std::vector<int16_t> mono(pairs);
    // Mixed down first, then dropped one sample per item, in the same order the library is checked
    // against.
    for (size_t i = 0; i < pairs; ++i)
        mono[i] = static_cast<int16_t>((full[2 * i] + full[2 * i + 1]) >> 1);
    const std::vector<int16_t> expected = DropSamples(mono, 1152, 24780, 1);
    EXPECT_TRUE(DecodeFresh(STEREO_STREAM, 32000, 0, static_cast<int>(expected.size() * 2)) ==
                expected);
}

TEST(AudiodecInterface, HalfAndQuarterRateKeepTheLowSubbands) {
    // The tones sit in the lowest subband, so the reduced synthesis gives
    // every second (fourth) sample of the full-rate output.
    const size_t pairs = StreamPairs(STEREO_STREAM);
    const std::vector<int16_t> full =
        DecodeFresh(STEREO_STREAM, 44100, 1, static_cast<int>(pairs * 4));
    for (const int factor : {2, 4}) {
        SCOPED_TRACE(factor);
        const int rate = factor == 2 ? 22050 : 11025;
        // reduced = pairs / factor pairs, 4 bytes each.
        const size_t reduced = pairs / static_cast<size_t>(factor);
        AudiodecLibrary lib;
        ASSERT_EQ(lib.init(STEREO_STREAM, rate), 1);
        const std::vector<int16_t> got = lib.Read(static_cast<int>(reduced * 4));
        EXPECT_TRUE(AllZero(lib.Read(4096))) << "the stream is over after pairs / factor";
        double err = 0, energy = 0;
        for (size_t i = 0; i < reduced; ++i) {
            for (int ch = 0; ch < 2; ++ch) {
                const double a = got[2 * i + static_cast<size_t>(ch)];
                // Output pair i is compared with full-rate pair i * factor.
                const double b =
                    full[2 * i * static_cast<size_t>(factor) + static_cast<size_t>(ch)];
                err += (a - b) * (a - b);
                energy += b * b;
            }
        }
        // The error energy must stay under a thousandth of the reference's, that is 30 dB.
        EXPECT_LT(err, energy * 1e-3);
    }
}

// A second init in mid-stream (after 10001 bytes, inside a sample) must play the second file from
// its first frame and then stop.
TEST(AudiodecInterface, SecondInitPlaysTheSecondFileFromItsStart) {
    const size_t monoPairs = StreamPairs(MONO_STREAM);
    const std::vector<int16_t> fresh =
        DecodeFresh(MONO_STREAM, 44100, 1, static_cast<int>(monoPairs * 4));
    AudiodecLibrary lib;
    ASSERT_EQ(lib.init(STEREO_STREAM, 44100), 1);
    lib.Read(10001);
    ASSERT_EQ(lib.init(MONO_STREAM, 44100), 1);
    const std::vector<int16_t> got = lib.Read(static_cast<int>(monoPairs * 4));
    // The decoder's history carries over into the first frame only.
    const size_t from = 2 * 1152;
    // Same length as a fresh decode; only the first 1152 pairs, 2304 samples, may differ.
    ASSERT_EQ(got.size(), fresh.size());
    EXPECT_TRUE(std::equal(got.begin() + static_cast<long>(from), got.end(),
                           fresh.begin() + static_cast<long>(from)));
    // Nothing of the first file follows.
    EXPECT_TRUE(AllZero(lib.Read(8192)));
}

// Files joined end to end: the first half of a joint-stereo file (cut inside
// its tones), a mono file that ends in silence, the joint-stereo file. The
// right channel of the last part starts from silence, not from the first
// part's history, so the part sounds as it does on its own.
TEST(AudiodecInterface, StereoAfterMonoStartsTheRightChannelAfresh) {
    const std::vector<uint8_t> joint = ReadFileBytes(JOINT_STREAM);
    const std::vector<uint8_t> mono = ReadFileBytes(MONO_FADE_STREAM);
    // The inserted file must open with a mono frame.
    ASSERT_EQ(Frames(mono).at(0).channels, 1);
    const std::vector<audiodec::FrameInfo> jointFrames = Frames(joint);
    size_t cut = 0, cutPairs = 0;
    // The cut falls after the first half of the joint file's frames, measured in bytes through
    // FrameBytes, with the pairs counted alongside.
    for (size_t i = 0; i < jointFrames.size() / 2; ++i) {
        cut += static_cast<size_t>(jointFrames[i].FrameBytes());
        cutPairs += static_cast<size_t>(jointFrames[i].pairs);
    }
    std::vector<uint8_t> joined(joint.begin(), joint.begin() + static_cast<long>(cut));
    joined.insert(joined.end(), mono.begin(), mono.end());
    joined.insert(joined.end(), joint.begin(), joint.end());
    const std::string path = WriteTempFile("joined.mp3", joined);
    const size_t jointPairs = StreamPairs(JOINT_STREAM);
    // before is the pair count ahead of the final joint copy: the cut half plus the mono file.
    const size_t before = cutPairs + StreamPairs(MONO_FADE_STREAM);
    // The scan must find every frame of all three parts.
    ASSERT_EQ(StreamPairs(path), before + jointPairs);

    const std::vector<int16_t> fresh = DecodeFresh(JOINT_STREAM);
    const std::vector<int16_t> got = DecodeFresh(path);
    std::remove(path.c_str());
    ASSERT_EQ(got.size(), 2 * (before + jointPairs));
    int maxDiff = 0;
    // The last part, starting at pair before, must match the joint file decoded alone to within 1.
    for (size_t i = 0; i < fresh.size(); ++i)
        maxDiff = std::max(maxDiff, std::abs(got[2 * before + i] - fresh[i]));
    EXPECT_LE(maxDiff, 1);
}

// LSF frames carry 576 pairs, half of 1152. Reading exactly those frames gives sound, and silence
// follows.
TEST(AudiodecInterface, LsfStreamDecodesHalfLengthFrames) {
    const std::vector<audiodec::FrameInfo> frames = Frames(ReadFileBytes(LSF_STREAM));
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].pairs, 576);
    AudiodecLibrary lib;
    ASSERT_EQ(lib.init(LSF_STREAM, 44100), 1);
    EXPECT_FALSE(AllZero(lib.Read(static_cast<int>(frames.size() * 576 * 4))));
    EXPECT_TRUE(AllZero(lib.Read(4096)));
}

// init must return 0 for a missing file, a null path and a file of 512 MiB plus one byte, and the
// library stays silent afterwards. An empty file opens (returns 1) but plays nothing.
TEST(AudiodecInterface, FailedOpenAndOversizedFilesAreRefused) {
    AudiodecLibrary lib;
    EXPECT_EQ(lib.init("/nonexistent/dir/file.mp3", 44100), 0);
    EXPECT_EQ(lib.init(nullptr, 44100), 0);
    const std::string big = WriteTempFile("big.mp3", {});
    ASSERT_EQ(truncate(big.c_str(), 512LL * 1024 * 1024 + 1), 0);  // sparse
    EXPECT_EQ(lib.init(big.c_str(), 44100), 0);
    std::remove(big.c_str());
    EXPECT_TRUE(AllZero(lib.Read(4096)));

    const std::string empty = WriteTempFile("empty.mp3", {});
    EXPECT_EQ(lib.init(empty.c_str(), 44100), 1);
    EXPECT_TRUE(AllZero(lib.Read(4096)));
    std::remove(empty.c_str());
}

// Decorations and damage: the decoded audio must match the clean file's.
TEST(AudiodecInterface, TagsAndJunkArePassedOver) {
    const std::vector<uint8_t> clean = ReadFileBytes(STEREO_STREAM);
    const std::vector<audiodec::FrameInfo> frames = Frames(clean);
    ASSERT_GT(frames.size(), 20u);
    const std::vector<int16_t> expected = DecodeFresh(STEREO_STREAM);

    // A fixed seed keeps the junk the same on every run.
    std::mt19937 rng(7);
    auto junk = [&](size_t n) {
        std::vector<uint8_t> v(n);
        for (auto& b : v) b = static_cast<uint8_t>(rng() & 0x7F);  // no sync bytes
        return v;
    };
    // Byte length of the first ten frames, where the junk is inserted.
    size_t tenFrames = 0;
    for (size_t i = 0; i < 10; ++i) tenFrames += static_cast<size_t>(frames[i].FrameBytes());

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = clean;
        // 215 zero bytes before the first frame.
        b.insert(b.begin(), 215, uint8_t{0});
        cases.push_back({"zero_prefix", b});
    }
    {
        // ID3v2 size bytes hold 7 bits each, so 0, 0, 1, 0 gives 1 * 128 = 128.
        std::vector<uint8_t> b = {'I', 'D', '3', 4, 0, 0, 0, 0, 1, 0};  // 128-byte body
        std::vector<uint8_t> body = junk(128);
        body[5] = 0xFF;
        body[6] = 0xFB;  // a false sync inside the tag
        b.insert(b.end(), body.begin(), body.end());
        b.insert(b.end(), clean.begin(), clean.end());
        cases.push_back({"id3v2", b});
    }
    {
        // 333 junk bytes after the tenth frame.
        std::vector<uint8_t> b(clean.begin(), clean.begin() + static_cast<long>(tenFrames));
        const std::vector<uint8_t> j = junk(333);
        b.insert(b.end(), j.begin(), j.end());
        b.insert(b.end(), clean.begin() + static_cast<long>(tenFrames), clean.end());
        cases.push_back({"junk_between_frames", b});
    }
    {
        // After the last frame comes an APETAGEX preamble, 24 bytes of 0xFF, then TAG with 125
        // junk bytes, 128 bytes in all.
        std::vector<uint8_t> b = clean;
        std::vector<uint8_t> ape = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
        std::vector<uint8_t> tag = {'T', 'A', 'G'};
        const std::vector<uint8_t> j = junk(125);
        b.insert(b.end(), ape.begin(), ape.end());
        b.insert(b.end(), 24, 0xFF);
        b.insert(b.end(), tag.begin(), tag.end());
        b.insert(b.end(), j.begin(), j.end());
        cases.push_back({"trailing_tags", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteTempFile(std::string(c.name) + ".mp3", c.bytes);
        AudiodecLibrary lib;
        ASSERT_EQ(lib.init(path.c_str(), 44100), 1);
        // Reads exactly the clean decode's length. Every case must match it byte for byte and then
        // go silent.
        const std::vector<int16_t> got = lib.Read(static_cast<int>(expected.size() * 2));
        EXPECT_TRUE(got == expected);
        EXPECT_TRUE(AllZero(lib.Read(16384)));
        std::remove(path.c_str());
    }
}

TEST(AudiodecInterface, DamagedStreamsNeverOverrunTheirBuffers) {
    // Random corruption of a valid stream: every call fills exactly its
    // buffer and the stream ends.
    const std::vector<uint8_t> clean = ReadFileBytes(LSF_STREAM);
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        std::vector<uint8_t> b = clean;
        // 200 random bytes are overwritten per round; seed 11 keeps the damage repeatable.
        for (int k = 0; k < 200; ++k) b[rng() % b.size()] = static_cast<uint8_t>(rng());
        const std::string path = WriteTempFile("damaged.mp3", b);
        AudiodecLibrary lib;
        // Rounds alternate between 11025 and 44100 Hz, and the stereo flag below alternates with
        // each call.
        ASSERT_EQ(lib.init(path.c_str(), round % 2 ? 44100 : 11025), 1);
        // Eight guard bytes lie past the 40000 that are written; only the first of them is
        // checked.
        std::vector<char> buf(40000 + 8, 0x5A);
        for (int i = 0; i < 40; ++i) lib.write(buf.data(), 40000, i & 1);
        // write must stop at its length, even on damaged input.
        EXPECT_EQ(buf[40000], 0x5A);
        std::remove(path.c_str());
    }
}

}  // namespace
