// The capture's wave device: the sound host's ring drains and fills on it as
// on a sound card, and the track gets exactly what was played.
#include "platform/wave/capture_sound_card.h"

#include <gtest/gtest.h>

#include "platform/dynlib/dynlib.h"
#include "player/capture/virtual_clock.h"
#include "player/sound/sound_host.h"

namespace {

struct Recorded {
    std::vector<int16_t> samples;
    int calls = 0;
};

CaptureSoundCard::Track Record(Recorded* r) {
    return [r](const int16_t* samples, size_t frames) {
        r->samples.insert(r->samples.end(), samples, samples + 2 * frames);
        ++r->calls;
        return true;
    };
}

WaveFormat Format(uint32_t rate, uint16_t channels, uint16_t bits) {
    WaveFormat f;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

void CountDone(void*, uint32_t message, void* instance, uintptr_t, uintptr_t) {
    if (message == WOM_DONE) ++*static_cast<int*>(instance);
}

TEST(CaptureSoundCardTest, TheRingStaysFullAndTheTrackGetsTheBuffersInOrder) {
    Recorded track;
    CaptureSoundCard card(44100, 2, Record(&track));
    SoundHost host;
    ASSERT_EQ(host.Bind(FAKE_SOUND_LIBRARY), "");
    const int32_t callsBefore = *static_cast<int32_t*>(FindExport(host.library, "fakeWriteCalls"));
    host.createWaveOut = [&] { return card.CreateDevice(); };
    ASSERT_TRUE(host.Start("music.mp3", 44100, 1));
    EXPECT_EQ(host.buffersQueued, 64);

    // 30 seconds of frames: well past the whole ring (about 11.9 s).
    VirtualClock clock(60);
    for (int n = 0; n < 1800; ++n) {
        clock.Advance();
        ASSERT_TRUE(card.PlayUntil(clock.SampleTime(44100)));
        host.Feed();
        ASSERT_EQ(host.buffersQueued, 64) << n;
    }
    ASSERT_EQ(track.samples.size(), 2u * 1800 * 735);
    // The card knows exactly what was heard: 30 seconds of music.
    ASSERT_TRUE(host.HeardMilliseconds().has_value());
    EXPECT_DOUBLE_EQ(*host.HeardMilliseconds(), 30000);
    // The fake library fills call c's buffer with the bytes c, c + 1, ...
    const auto* bytes = reinterpret_cast<const uint8_t*>(track.samples.data());
    for (size_t i = 0; i < track.samples.size() * 2; ++i) {
        const size_t call = static_cast<size_t>(callsBefore) + i / 32768 + 1;
        ASSERT_EQ(bytes[i], static_cast<uint8_t>(call + i % 32768)) << i;
    }

    // Stopped: every queued buffer comes back unplayed, then silence.
    host.Stop();
    EXPECT_EQ(host.buffersQueued, 0);
    const size_t before = track.samples.size();
    clock.Advance();
    ASSERT_TRUE(card.PlayUntil(clock.SampleTime(44100)));
    ASSERT_EQ(track.samples.size(), before + 2 * 735);
    for (size_t i = before; i < track.samples.size(); ++i) ASSERT_EQ(track.samples[i], 0);
}

TEST(CaptureSoundCardTest, PausedOrEmptyItPlaysSilenceAndKeepsItsBuffers) {
    Recorded track;
    CaptureSoundCard card(44100, 2, Record(&track));
    auto device = card.CreateDevice();
    int done = 0;
    ASSERT_TRUE(device->Open(0, Format(44100, 2, 16), CountDone, &done));
    std::vector<int16_t> data(400, 7);
    WaveHeader header;
    header.data = reinterpret_cast<char*>(data.data());
    header.bufferLength = 800;  // 200 sample frames
    device->Prepare(&header);
    device->Pause();
    ASSERT_TRUE(device->Write(&header));
    EXPECT_FALSE(device->Write(&header));  // already queued
    card.PlayUntil(100);
    EXPECT_EQ(done, 0);
    device->Restart();
    card.PlayUntil(250);  // 150 of the buffer's 200 sample frames
    EXPECT_EQ(done, 0);
    WavePosition position;
    ASSERT_TRUE(device->GetPosition(&position));
    EXPECT_EQ(position.consumed, 150u);
    EXPECT_EQ(position.held, 0u);
    card.PlayUntil(350);  // the rest of it, then 50 of silence
    EXPECT_EQ(done, 1);
    ASSERT_TRUE(device->GetPosition(&position));
    EXPECT_EQ(position.Heard(), 200u);  // silence is no music
    EXPECT_TRUE(header.flags & WHDR_DONE);
    ASSERT_EQ(track.samples.size(), 2u * 350);
    for (size_t i = 0; i < track.samples.size(); ++i)
        EXPECT_EQ(track.samples[i], i >= 200 && i < 600 ? 7 : 0) << i;

    // Reset hands the queued buffers back at once, unplayed.
    ASSERT_TRUE(device->Write(&header));
    device->Reset();
    EXPECT_EQ(done, 2);
    card.PlayUntil(400);
    EXPECT_EQ(track.samples.back(), 0);
    device->Close();
}

TEST(CaptureSoundCardTest, OpensOnlyInItsOwnFormatAndOneDeviceAtATime) {
    Recorded track;
    CaptureSoundCard card(44100, 2, Record(&track));
    int done = 0;
    for (const WaveFormat& f : {Format(44100, 1, 16), Format(48000, 2, 16), Format(44100, 2, 8)})
        EXPECT_FALSE(card.CreateDevice()->Open(0, f, CountDone, &done));
    auto first = card.CreateDevice();
    auto second = card.CreateDevice();
    EXPECT_TRUE(first->Open(0, Format(44100, 2, 16), CountDone, &done));
    EXPECT_FALSE(second->Open(0, Format(44100, 2, 16), CountDone, &done));
    first.reset();  // a device that goes closes
    EXPECT_TRUE(second->Open(0, Format(44100, 2, 16), CountDone, &done));
}

}  // namespace
