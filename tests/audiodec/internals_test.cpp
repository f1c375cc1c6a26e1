// Fast paths of the decoder checked against their plain definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "audiodec/audiodec.h"
#include "audiodec/bit_reader.h"
#include "audiodec/decoder_state.h"
#include "audiodec/huffman.h"
#include "audiodec/huffman_codes.h"
#include "audiodec/layer3.h"
#include "audiodec/stream_scan.h"
#include "audiodec/synthesis.h"

namespace audiodec {
namespace {

// Builds, for every table, a buffer that holds one code starting at bit 0. Both the branch walk
// and the lookup decoder must return that entry's value and consume exactly the code's length.
TEST(AudiodecHuffman, EveryCodeDecodesToItsEntry) {
    InitHuffmanTables();
    for (int slot = 0; slot < kHuffmanTableCount; ++slot) {
        const HuffmanCodeTable& t = kHuffmanCodeTables[slot];
        // Tables numbered 32 and up hold 16 single values. The others hold size × size pairs in
        // row order.
        const int entries = t.number >= 32 ? 16 : t.size * t.size;
        for (int e = 0; e < entries; ++e) {
            // A pair packs its row into the high nibble and its column into the low one: with size
            // 4, entry 6 is row 1, column 2, so the expected value is 0x12.
            const int expected = t.number >= 32 ? e : ((e / t.size) << 4) | (e % t.size);
            uint8_t bytes[16] = {};
            // Shifting by 32 minus the length puts the code's first bit at the top of the word. A
            // 3-bit code 5 becomes 0xA0000000, so bytes[0] is 0xA0 and the rest of the buffer
            // stays zero.
            const uint32_t code = static_cast<uint32_t>(t.codes[e].code)
                                  << (32 - t.codes[e].length);
            bytes[0] = static_cast<uint8_t>(code >> 24);
            bytes[1] = static_cast<uint8_t>(code >> 16);
            bytes[2] = static_cast<uint8_t>(code >> 8);
            bytes[3] = static_cast<uint8_t>(code);
            BitReader walk, fast;
            walk.Reset(bytes);
            fast.Reset(bytes);
            EXPECT_EQ(HuffmanWalk(slot, walk), expected) << "table " << t.number << " entry " << e;
            EXPECT_EQ(HuffmanDecode(slot, fast), expected)
                << "table " << t.number << " entry " << e;
            // Equal positions show that neither decoder takes bits from the zeros after the code.
            EXPECT_EQ(walk.pos, t.codes[e].length);
            EXPECT_EQ(fast.pos, t.codes[e].length);
        }
    }
}

// Decodes one random stream with both decoders, code after code, so the first difference in value
// or in bits consumed stops that table.
TEST(AudiodecHuffman, LookupMatchesBranchWalkOnRandomBits) {
    InitHuffmanTables();
    std::mt19937 rng(3);
    std::vector<uint8_t> bits(4096 + 16);
    for (auto& b : bits) b = static_cast<uint8_t>(rng());
    for (int slot = 0; slot < kHuffmanTableCount; ++slot) {
        BitReader walk, fast;
        walk.Reset(bits.data());
        fast.Reset(bits.data());
        // Stops while at least 32 bits of the 4096 random bytes remain; the 16 extra bytes give
        // room past that point.
        while (walk.pos < 4096 * 8 - 32) {
            ASSERT_EQ(HuffmanDecode(slot, fast), HuffmanWalk(slot, walk));
            ASSERT_EQ(fast.pos, walk.pos);
        }
    }
}

// Checks Dct32 against the unscaled DCT-II sum out[k] = Σ in[n]·cos(π(2n+1)k/64), with no extra
// factor on k = 0.
TEST(AudiodecSynthesis, Dct32MatchesDirectSum) {
    InitSynthesisTables();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int round = 0; round < 20; ++round) {
        float in[32], out[32];
        for (float& v : in) v = dist(rng);
        Dct32(in, out);
        for (int k = 0; k < 32; ++k) {
            double sum = 0;
            for (int n = 0; n < 32; ++n) sum += in[n] * std::cos(M_PI * (2 * n + 1) * k / 64.0);
            // With inputs in [-1, 1] and 32 terms, 2e-5 leaves room for single-precision rounding
            // and little more.
            EXPECT_NEAR(out[k], sum, 2e-5) << k;
        }
    }
}

// The expected values fix rounding to the nearest integer and a clamp to [-32767, 32766], with NaN
// ending at the low bound.
TEST(AudiodecSynthesis, RoundsToNearestAndClampsAsymmetrically) {
    EXPECT_EQ(ToSample(0.49f), 0);
    EXPECT_EQ(ToSample(0.51f), 1);
    EXPECT_EQ(ToSample(-1.6f), -2);
    EXPECT_EQ(ToSample(32766.4f), 32766);
    EXPECT_EQ(ToSample(40000.0f), 32766);
    EXPECT_EQ(ToSample(-32767.4f), -32767);
    EXPECT_EQ(ToSample(-1e9f), -32767);
    EXPECT_EQ(ToSample(NAN), -32767);
}

}  // namespace
}  // namespace audiodec

namespace audiodec {
namespace {

// Runs the vector conversion and the plain one on the same 32 left and 32 right values and
// requires the same 64 interleaved samples.
TEST(AudiodecSynthesis, SseConversionMatchesPlain) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> wide(-40000.0f, 40000.0f);
    // Halves of integers from -70000 to 70000 give exact .5 ties both inside and outside the clamp
    // range.
    std::uniform_int_distribution<int> halves(-70000, 70000);
    for (int round = 0; round < 2000; ++round) {
        alignas(16) float l[32], r[32];
        for (int i = 0; i < 32; ++i) {
            // Mix of arbitrary values and exact halves (ties).
            l[i] = (round & 1) ? wide(rng) : static_cast<float>(halves(rng)) * 0.5f;
            r[i] = wide(rng);
        }
        // A NaN in the first round requires the vector path to map it exactly as the plain path
        // does.
        if (round == 0) l[3] = NAN;
        int16_t fast[64], plain[64];
        ConvertInterleaved(l, r, fast);
        ConvertInterleavedPlain(l, r, plain);
        // memcmp demands bit-identical samples, so ties and clamps must agree exactly, not just
        // come close.
        ASSERT_EQ(std::memcmp(fast, plain, sizeof(fast)), 0) << round;
    }
}

}  // namespace
}  // namespace audiodec

namespace audiodec {
namespace {

// The definition is a windowed 36-point IMDCT of 18 coefficients, with an offset of 18 added to 2n
// + 1 inside the cosine.
TEST(AudiodecHybrid, SseImdctMatchesPlainAndDefinition) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> dist(-1000.0f, 1000.0f);
    float window[36];
    // A sine window, sin(π/36·(i + 0.5)), so every output is scaled by a value between 0 and 1.
    for (int i = 0; i < 36; ++i) window[i] = static_cast<float>(std::sin(M_PI / 36.0 * (i + 0.5)));
    for (int round = 0; round < 200; ++round) {
        float x[18], fast[36], plain[36];
        for (float& v : x) v = dist(rng);
        Imdct36(x, window, fast);
        Imdct36Plain(x, window, plain);
        for (int n = 0; n < 36; ++n) {
            double direct = 0;
            for (int k = 0; k < 18; ++k)
                direct += x[k] * std::cos(M_PI / 72.0 * (2 * n + 1 + 18) * (2 * k + 1));
            direct *= window[n];
            // Inputs reach ±1000 and each output sums 18 of them. So 1e-3 between the two
            // implementations and 2e-3 against the double-precision sum are tight bounds.
            ASSERT_NEAR(fast[n], plain[n], 1e-3) << n;
            ASSERT_NEAR(plain[n], direct, 2e-3) << n;
        }
    }
}

}  // namespace
}  // namespace audiodec

namespace audiodec {
namespace {

// Runs the batched synthesis and the slot-by-slot one from identical states. Both must end at the
// same ring position and give identical samples.
TEST(AudiodecSynthesis, BatchedSlotsMatchPlainSlots) {
    InitSynthesisTables();
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    // Counts include 1 and 3 as well as 36, the full size of the input arrays.
    for (const int count : {1, 3, 12, 18, 36}) {
        for (const int reduction : {0, 1, 2}) {
            // Static, so the two 36 × 32 arrays stay off the stack; each pass refills only the
            // first count rows.
            static float left[36][32], right[36][32];
            for (int i = 0; i < count; ++i)
                for (int sb = 0; sb < 32; ++sb) {
                    left[i][sb] = dist(rng);
                    right[i][sb] = dist(rng);
                }
            // Both start from the same history: a ring left by earlier slots.
            static DecoderState fastState, plainState;
            fastState.reduction = reduction;
            // A random start in the ring makes some passes cross the ring's wrap point.
            fastState.synthPos = static_cast<int>(rng() % DecoderState::kRingSize);
            for (auto& channel : fastState.synthRing)
                for (auto& v : channel)
                    for (float& x : v) x = dist(rng);
            // Copying the whole state gives both calls the same ring contents, position and
            // reduction.
            plainState = fastState;
            // Room for 36 slots of 32 interleaved pairs. Whatever a reduction leaves unwritten
            // stays zero in both vectors, so comparing the whole vectors still holds.
            std::vector<int16_t> fast(36 * 64), plain(36 * 64);
            SynthesiseSlots(fastState, left, right, count, fast.data());
            SynthesiseSlotsPlain(plainState, left, right, count, plain.data());
            ASSERT_EQ(fastState.synthPos, plainState.synthPos);
            ASSERT_EQ(fast, plain) << count << " slots, reduction " << reduction;
        }
    }
}

}  // namespace
}  // namespace audiodec

namespace audiodec {
namespace {

// Count-1 quadruples decoded one bit at a time, the last one dropped when
// it runs past the budget.
std::vector<float> PlainQuadruples(const uint8_t* bits, uint32_t endBit, int table) {
    std::vector<float> out;
    BitReader br;
    br.Reset(bits);
    // Stops at the bit budget or once 576 values are held. Values come four at a time, so the
    // count never passes 576.
    while (br.pos < endBit && out.size() < 576) {
        // The two count-1 tables sit at slots 15 and 16. Each of q's four bits, highest first,
        // marks a nonzero value, and each marked value reads one sign bit, with 1 meaning
        // negative. For example, q = 0b1010 reads two sign bits, for v[0] and v[2].
        const int q = HuffmanWalk(15 + table, br);
        float v[4];
        for (int i = 0; i < 4; ++i) {
            v[i] = ((q >> (3 - i)) & 1) ? (br.ReadBit() ? -1.0f : 1.0f) : 0.0f;
        }
        // A quadruple whose sign bits end past the budget is dropped whole, even though its bits
        // were read.
        if (br.pos > endBit) break;
        out.insert(out.end(), v, v + 4);
    }
    return out;
}

// Feeds random bits to the count-1 decoding of a zero-initialised granule and compares the result
// with the one-bit-at-a-time reference above.
TEST(AudiodecHuffman, QuadrupleLookupMatchesBitWalk) {
    InitHuffmanTables();
    std::mt19937 rng(23);
    std::vector<uint8_t> bits(400);
    for (int round = 0; round < 200; ++round) {
        for (auto& b : bits) b = static_cast<uint8_t>(rng());
        const int table = round & 1;
        // Budgets of 100 to 2099 bits lie inside the 3200 bits of the buffer.
        const uint32_t endBit = 100 + rng() % 2000;
        Layer3Granule g{};
        g.count1Table = table;
        BitReader br;
        br.Reset(bits.data());
        float out[580];
        bool overrun = false;
        const int lines = DecodeGranuleValues(br, endBit, g, out, &overrun);
        const std::vector<float> expected = PlainQuadruples(bits.data(), endBit, table);
        ASSERT_FALSE(overrun);
        ASSERT_EQ(static_cast<size_t>(lines), std::min<size_t>(expected.size(), 576));
        for (int i = 0; i < lines; ++i) ASSERT_EQ(out[i], expected[static_cast<size_t>(i)]) << i;
    }
}

}  // namespace
}  // namespace audiodec

namespace audiodec {
namespace {

// Builds a header word from its fields: version in bits 19-20, 4 − layer in bits 17-18, bit 16 set
// when there is no CRC, bit-rate index in bits 12-15, frequency in 10-11, padding in 9 and mode in
// 6-7. The top eleven bits are always set, and the "no sync" case clears one of them.
uint32_t Header(int version, int layer, bool crc, int bitrateIndex, int freqBits, int padding,
                int mode) {
    return 0xFFE00000u | static_cast<uint32_t>(version) << 19 |
           static_cast<uint32_t>(4 - layer) << 17 | (crc ? 0u : 1u << 16) |
           static_cast<uint32_t>(bitrateIndex) << 12 | static_cast<uint32_t>(freqBits) << 10 |
           static_cast<uint32_t>(padding) << 9 | static_cast<uint32_t>(mode) << 6;
}

TEST(AudiodecPublicHeader, FrameSizesAndRefusedHeaders) {
    struct Case {
        const char* name;
        uint32_t word;
        bool ok;
        int frameBytes, pairs, channels, sideInfo;
    };
    const Case cases[] = {
        {"MPEG-1 III 128k 44.1", Header(3, 3, false, 9, 0, 0, 1), true, 417, 1152, 2, 32},
        {"padded", Header(3, 3, false, 9, 0, 1, 1), true, 418, 1152, 2, 32},
        {"MPEG-1 I 448k 32", Header(3, 1, false, 14, 2, 0, 0), true, 672, 384, 2, 0},
        {"MPEG-2 III 8k 22.05 mono", Header(2, 3, false, 1, 0, 0, 3), true, 26, 576, 1, 9},
        {"MPEG-2 III 8k 24 CRC", Header(2, 3, true, 1, 1, 0, 0), true, 24, 576, 2, 19},
        {"MPEG-2.5 II 160k 8: too large", Header(0, 2, false, 14, 2, 0, 0), false, 0, 0, 0, 0},
        {"reserved version", Header(1, 3, false, 9, 0, 0, 0), false, 0, 0, 0, 0},
        {"reserved layer", Header(3, 4, false, 9, 0, 0, 0), false, 0, 0, 0, 0},
        {"free format", Header(3, 3, false, 0, 0, 0, 0), false, 0, 0, 0, 0},
        {"bit-rate index 15", Header(3, 3, false, 15, 0, 0, 0), false, 0, 0, 0, 0},
        {"reserved frequency", Header(3, 3, false, 9, 3, 0, 0), false, 0, 0, 0, 0},
        {"no sync", Header(3, 3, false, 9, 0, 0, 0) & 0xFFDFFFFFu, false, 0, 0, 0, 0},
    };
    // A refused word only has to make ParseFrameHeader return false; its other fields are not
    // checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameInfo f;
        ASSERT_EQ(ParseFrameHeader(c.word, &f), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(f.FrameBytes(), c.frameBytes);
        EXPECT_EQ(f.pairs, c.pairs);
        EXPECT_EQ(f.channels, c.channels);
        EXPECT_EQ(f.sideInfoSize, c.sideInfo);
    }
}

TEST(AudiodecPublicHeader, RateStepsByOutputRate) {
    struct Case {
        int rate, factor;
        int32_t step;
    };
    // Each case gives an output rate, the expected halving factor and the expected step. 44100,
    // 22050 and 11025 expect a step of 0, and a rate of 0 falls to factor 2.
    for (const Case c :
         {Case{48000, 0, -5326}, Case{44100, 0, 0}, Case{32000, 0, 24780}, Case{22050, 1, 0},
          Case{16000, 1, 24780}, Case{11025, 2, 0}, Case{8000, 2, 24780}, Case{0, 2, 0}}) {
        const RateReduction r = ReductionForRate(c.rate);
        EXPECT_EQ(r.factor, c.factor) << c.rate;
        EXPECT_EQ(r.step, c.step) << c.rate;
    }
}

}  // namespace
}  // namespace audiodec

namespace audiodec {
namespace {

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz (417 bytes), or MPEG-2 Layer III,
// 128 kbit/s, 22.05 kHz (417 bytes): a header and zeros.
std::vector<uint8_t> Frame(bool mpeg2 = false) {
    std::vector<uint8_t> f(417, 0);
    f[0] = 0xFF;
    f[1] = mpeg2 ? 0xF3 : 0xFB;
    f[2] = mpeg2 ? 0xC0 : 0x90;
    return f;
}

// Concatenates the parts in the order given.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(AudiodecStreamScan, FindsTheFramesOfTheFirstStreamBetweenTags) {
    // A ten-byte ID3 header whose size field gives 20, so together with its body the tag spans 30
    // bytes.
    std::vector<uint8_t> id3 = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
    id3.resize(30, 0xFF);  // a tag body that looks like sync
    // A 128-byte trailing tag. The frame after it is not counted, so the first case expects 3.
    std::vector<uint8_t> tag = {'T', 'A', 'G'};
    tag.resize(128, 0);
    // b has a header other than a's, and junk holds 0xFF bytes that do not start a frame of the
    // stream.
    const std::vector<uint8_t> a = Frame(), b = Frame(true), junk = {0x00, 0xFF, 0x12, 0xFF};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        size_t frames;
    };
    const Case cases[] = {
        {"tags at both ends", Join({id3, a, a, a, tag, a}), 3},
        {"junk before the first frame", Join({junk, a, a, a}), 3},
        {"a frame of another stream is passed over", Join({a, a, b, a, a}), 4},
        {"the first frame sets the stream", Join({b, b, a, b}), 3},
        {"nothing but a tag", Join({id3}), 0},
    };
    for (const Case& c : cases) {
        const std::vector<FrameInfo> frames = ScanStream(c.file.data(), c.file.size());
        EXPECT_EQ(frames.size(), c.frames) << c.name;
    }
}

TEST(AudiodecStreamScan, OutputPairsFollowTheRateReduction) {
    const std::vector<uint8_t> file = Join({Frame(), Frame(), Frame(), Frame()});
    const std::vector<FrameInfo> frames = ScanStream(file.data(), file.size());
    ASSERT_EQ(frames.size(), 4u);
    // Four frames of 1152 pairs give 4608 at the stream's own rate; 22050 and 11025 divide that by
    // 2 and by 4.
    EXPECT_EQ(OutputPairs(frames, 44100), 4608u);
    EXPECT_EQ(OutputPairs(frames, 48000), 4608u);  // nothing dropped above the stream's rate
    EXPECT_EQ(OutputPairs(frames, 22050), 2304u);  // half-rate synthesis
    EXPECT_EQ(OutputPairs(frames, 11025), 1152u);
    // Dropping one item in about 2.65 at 32 kHz: what ReduceRate keeps.
    int phase = 0, kept = 0;
    // ReduceRate is called once per frame with the phase carried across frames, and its callback
    // ignores the items, so only the kept count matters. 4608 × 32000 / 44100 ≈ 3343.7, and the
    // count must lie within 4 of that.
    for (int i = 0; i < 4; ++i) kept += ReduceRate(1152, 24780, &phase, [](int) {});
    EXPECT_EQ(OutputPairs(frames, 32000), static_cast<size_t>(kept));
    EXPECT_NEAR(static_cast<double>(kept), 4608 * 32000.0 / 44100, 4);
}

}  // namespace
}  // namespace audiodec
