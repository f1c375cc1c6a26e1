// Play from the playhead: the music decoded from its start, the time before
// the playhead dropped, the rest queued as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "player/sound/sound_host.h"
#include "tests/shell/fake_devices.h"

namespace {

// The bytes of the first ring's worth of buffers, in the order queued.
std::vector<char> Queued(uint32_t skipMilliseconds) {
    RecordingMessageBoxes boxes;  // the music must open: no notice
    ScopedMessageBoxes scope(&boxes);
    WaveScript wave;
    SoundHost host;
    EXPECT_EQ(host.Bind(std::string(PLAYER_DIR) + "audiodec.so"), "");
    host.createWaveOut = [&wave] { return std::make_unique<RecordingWaveOut>(&wave); };
    EXPECT_TRUE(host.Start(DATA_DIR "mirador.mp3", 44100, 1, skipMilliseconds));
    std::vector<char> bytes;
    for (WaveHeader* h : wave.written)
        bytes.insert(bytes.end(), h->data, h->data + h->bufferLength);
    host.Stop();
    EXPECT_TRUE(boxes.entries.empty()) << boxes.entries[0].text;
    return bytes;
}

TEST(SoundSkip, StartingLaterDropsExactlyThatMuchMusic) {
    const std::vector<char> fromStart = Queued(0);
    const std::vector<char> fromOneSecond = Queued(1000);
    ASSERT_EQ(fromStart.size(), 64u * 32768u);
    ASSERT_EQ(fromOneSecond.size(), fromStart.size());
    const size_t second = 44100 * 4;
    // Music, not silence.
    EXPECT_NE(std::count(fromStart.begin(), fromStart.end(), 0),
              static_cast<long>(fromStart.size()));
    EXPECT_TRUE(std::equal(fromOneSecond.begin(), fromOneSecond.end() - second,
                           fromStart.begin() + second));
    // A quarter-second skip lands on whole stereo frames.
    const std::vector<char> fromQuarter = Queued(250);
    EXPECT_TRUE(
        std::equal(fromQuarter.begin(), fromQuarter.begin() + 4096, fromStart.begin() + 11025 * 4));
}

}  // namespace
