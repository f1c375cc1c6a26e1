/*
 * Checks Pack and Unpack: the exact packed bytes for a few inputs, round trips over data chosen to
 * give many matches, and that Unpack returns -1 for damaged input and stops at the end of its
 * output buffer.
 */
#include "player/sequence/lz_pack.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::vector<uint8_t> PackText(const std::string& s) {
    return Pack(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// The output buffer is exactly the input's size, and Unpack must report that many bytes written.
std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& input) {
    const std::vector<uint8_t> packed = Pack(input.data(), input.size());
    std::vector<uint8_t> out(input.size());
    EXPECT_EQ(Unpack(packed.data(), packed.size(), out.data(), out.size()),
              static_cast<int64_t>(input.size()));
    return out;
}

TEST(LzPack, ProducesTheDocumentedBytes) {
    // Even empty input packs to one byte, the 0x13 that opens every packed result here.
    EXPECT_EQ(PackText(""), std::vector<uint8_t>{0x13});
    EXPECT_EQ(PackText("AAAAAAAAAA"),
              (std::vector<uint8_t>{0x13, 0x41, 0x41, 0x41, 0x41, 0x41, 0x13, 0x10, 0x05, 0x41}));
    EXPECT_EQ(PackText("abcdefghabcdefghabcdefgh"),
              (std::vector<uint8_t>{0x13, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x13,
                                    0x1C, 0x08, 0x68, 0x13, 0x1C, 0x10, 0x68}));
    // Input made only of that byte value checks how a literal 0x13 is written.
    EXPECT_EQ(PackText("\x13\x13\x13"),
              (std::vector<uint8_t>{0x13, 0x13, 0, 0, 0x13, 0, 0, 0x13, 0, 0}));
}

TEST(LzPack, RoundTripsVariedData) {
    // A fixed seed makes every run pack the same data.
    std::mt19937 random(7);
    for (size_t size : {1u, 5u, 64u, 1000u, 5000u}) {
        std::vector<uint8_t> input(size);
        // Few distinct values give many matches, escapes included.
        for (auto& b : input) b = static_cast<uint8_t>(0x11 + random() % 4);
        EXPECT_EQ(RoundTrip(input), input) << size;
        std::vector<uint8_t> zeros(size, 0);
        EXPECT_EQ(RoundTrip(zeros), zeros) << size;
    }
}

TEST(LzPack, UnpackStaysInsideItsBuffers) {
    // A token whose distance reaches before the output start is damage.
    const uint8_t backwards[] = {0x13, 0x41, 0x13, 0x10, 0x05};
    uint8_t out[16] = {};
    EXPECT_EQ(Unpack(backwards, sizeof(backwards), out, sizeof(out)), -1);
    // A token cut short is damage.
    const uint8_t cut[] = {0x13, 0x41, 0x13, 0x10};
    EXPECT_EQ(Unpack(cut, sizeof(cut), out, sizeof(out)), -1);
    // Output longer than the declared length is cut off there.
    const std::vector<uint8_t> packed = PackText("AAAAAAAAAA");
    uint8_t small[6] = {};
    // Unpacking the 10 bytes stops at the 6-byte buffer and returns 6, not -1.
    EXPECT_EQ(Unpack(packed.data(), packed.size(), small, sizeof(small)), 6);
}

}  // namespace
