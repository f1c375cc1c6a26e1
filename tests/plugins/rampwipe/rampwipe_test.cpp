#include <cstring>
#include <fstream>
#include <thread>

#include "platform/ui/message_box.h"
#include "plugins/rampwipe/rampwipe_settings.h"
#include "tests/plugins/plugin_fixture.h"

namespace {

constexpr uint32_t kA = 0xAAAAAA;
constexpr uint32_t kB = 0xBBBBBB;
constexpr uint32_t kOld = 0xDEADBEEF;

// A one-row 24-bit BMP of grey pixels.
void WriteGreyRow(const std::string& path, const std::vector<uint8_t>& greys) {
    const uint32_t width = static_cast<uint32_t>(greys.size());
    const uint32_t row = (width * 3 + 3) & ~3u;
    std::vector<uint8_t> bytes(54 + row, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, 1);
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, row);
    for (uint32_t x = 0; x < width; ++x) std::memset(&bytes[54 + 3 * x], greys[x], 3);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A ramp wipe on a small surface: source A is kA, source B is kB.
struct Wipe {
    explicit Wipe(int32_t width, int32_t height, const std::string& picture = "")
        : p("rampwipe.so", width, height) {
        if (!p.Loaded()) return;
        std::fill(p.sourceA.begin(), p.sourceA.end(), kA);
        std::fill(p.sourceB.begin(), p.sourceB.end(), kB);
        std::strncpy(Settings()->pictureFile, picture.c_str(), 255);
    }
    RampWipeSettings* Settings() { return p.Settings<RampWipeSettings>(); }
    const std::vector<uint32_t>& At(int32_t position, int32_t length) {
        std::fill(p.output.begin(), p.output.end(), kOld);
        EXPECT_EQ(p.Render(position, length), 1);
        return p.output;
    }
    // The map read back through the output: reversed, pixel i shows B for
    // thresholds 0 to levels[i].
    std::vector<int> Map() {
        const int32_t reverse = Settings()->reverse;
        Settings()->reverse = 1;
        std::vector<int> level(p.output.size(), -1);
        for (int32_t t = 0; t < 256; ++t) {
            const auto& out = At(t, 255);
            for (size_t i = 0; i < out.size(); ++i)
                if (out[i] == kB) level[i] = t;
        }
        Settings()->reverse = reverse;
        return level;
    }
    PluginInstance p;
};

// The run-time library's generator from seed 1, low 8 bits of each value.
std::vector<int> ReferenceNoise(size_t skip, size_t count) {
    uint32_t seed = 1;
    std::vector<int> values;
    for (size_t i = 0; i < skip + count; ++i) {
        seed = seed * 1103515245u + 12345u;
        if (i >= skip) values.push_back(static_cast<int>((seed >> 16) & 0x7FFF) & 0xFF);
    }
    return values;
}

std::vector<uint32_t> Show(const std::string& which) {
    std::vector<uint32_t> v;
    for (char c : which) v.push_back(c == 'A' ? kA : kB);
    return v;
}

TEST(RampWipe, NewDataWritesTheDefaults) {
    PluginInstance p("rampwipe.so");
    ASSERT_TRUE(p.Loaded()) << p.Plugin().errorText;
    const auto* s = p.Settings<RampWipeSettings>();
    EXPECT_EQ(s->changed, 1);
    EXPECT_EQ(s->reserved, 1);
    EXPECT_EQ(s->pictureFile[0], 0);
    EXPECT_EQ(s->reverse, 0);
    EXPECT_EQ(s->levels, 0u);
}

struct ThresholdCase {
    int32_t reverse, position, length;
    const char* shows;  // per map level 0, 100, 128, 255
};

TEST(RampWipe, EachPixelSwitchesWhenTheThresholdPassesItsMapLevel) {
    const std::string file = testing::TempDir() + "rampwipe_map.bmp";
    WriteGreyRow(file, {0, 100, 128, 255});
    Wipe w(4, 1, file);
    ASSERT_TRUE(w.p.Loaded());
    w.p.Init();
    EXPECT_EQ(w.Map(), (std::vector<int>{0, 100, 128, 255}));
    const ThresholdCase cases[] = {
        {0, 0, 100, "AAAB"},    // the start: A except level 255
        {0, 100, 100, "BBBB"},  // the end: B everywhere
        {0, 154, 255, "AABB"},  // threshold 101
        {0, 155, 255, "ABBB"},  // threshold 100
        {0, 49, 100, "AAAB"},   // level 124: 128 still A
        {0, 50, 100, "AABB"},   // level 127: 128 switches
        {1, 0, 100, "BBBB"},    // reversed: B at the start
        {1, 101, 255, "AABB"},  // threshold 101
        {1, 100, 100, "AAAB"},  // reversed end: A except level 255
        {0, 356, 255, "AAAB"},  // beyond the length: level 356 wraps to 100
        {0, -1, 255, "BBBB"},   // level -1 wraps to 255
        {0, 5, 0, "AAAB"},      // no length: the start
        {1, 0, 0, "BBBB"},     {0, 256000155, 255, "ABBB"},  // far beyond: wraps to 155
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reverse << " at " << c.position << "/" << c.length);
        w.Settings()->reverse = c.reverse;
        EXPECT_EQ(w.At(c.position, c.length), Show(c.shows));
    }
}

TEST(RampWipe, MapIsScaledToTheSurface) {
    const std::string file = testing::TempDir() + "rampwipe_wide.bmp";
    WriteGreyRow(file, {10, 20});
    Wipe w(4, 2, file);
    ASSERT_TRUE(w.p.Loaded());
    w.p.Init();
    EXPECT_EQ(w.Map(), (std::vector<int>{10, 10, 20, 20, 10, 10, 20, 20}));
}

TEST(RampWipe, WithoutAPictureTheMapIsTheRunTimeGeneratorsNoise) {
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    // A fresh thread starts the generator as if seeded with 1, and it carries
    // on from one map to the next.
    auto build = [](std::vector<int>& first, std::vector<int>& second) {
        Wipe one(8, 4);
        Wipe two(8, 4, "no/such/map.bmp");
        if (!one.p.Loaded() || !two.p.Loaded()) return;
        one.p.Init();
        two.p.Init();
        first = one.Map();
        second = two.Map();
    };
    std::vector<int> first, second, again1, again2;
    std::thread(build, std::ref(first), std::ref(second)).join();
    std::thread(build, std::ref(again1), std::ref(again2)).join();
    EXPECT_EQ(first, ReferenceNoise(0, 32));
    EXPECT_EQ(second, ReferenceNoise(32, 32));
    EXPECT_EQ(again1, first);
    EXPECT_EQ(again2, second);
}

TEST(RampWipe, InitReusesItsMapAndDoneReleasesIt) {
    const std::string file = testing::TempDir() + "rampwipe_reuse.bmp";
    WriteGreyRow(file, {1, 2, 3});
    Wipe w(3, 1, file);
    ASSERT_TRUE(w.p.Loaded());
    w.Settings()->levels = 0x5EED0001;  // a stale handle from a file counts as none
    w.p.Init();
    const uint32_t handle = w.Settings()->levels;
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(w.Map(), (std::vector<int>{1, 2, 3}));
    w.p.Done();
    EXPECT_EQ(w.Settings()->levels, 0u);
    // No map at all: the output is left as it was.
    EXPECT_EQ(w.At(0, 10), std::vector<uint32_t>(3, kOld));
    w.p.Init();
    EXPECT_EQ(w.Map(), (std::vector<int>{1, 2, 3}));
}

TEST(RampWipe, AHandleCopiedFromAnotherRecordCountsAsNone) {
    const std::string file = testing::TempDir() + "rampwipe_copied.bmp";
    WriteGreyRow(file, {7, 9});
    Wipe a(2, 1, file);
    Wipe b(2, 1, file);
    ASSERT_TRUE(a.p.Loaded() && b.p.Loaded());
    a.p.Init();
    std::memcpy(b.Settings(), a.Settings(), sizeof(RampWipeSettings));
    EXPECT_EQ(b.At(0, 10), std::vector<uint32_t>(2, kOld));  // not b's map
    b.p.Init();
    EXPECT_NE(b.Settings()->levels, a.Settings()->levels);
    b.p.Done();
    EXPECT_EQ(a.Map(), (std::vector<int>{7, 9}));
}

}  // namespace
