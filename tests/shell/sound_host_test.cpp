/*
 * Tests the form's sound host: a ring of 64 wave buffers filled by the fake music library and
 * played through a recording wave device, with one case on SDL's dummy audio driver. Started makes
 * the form, installs a device factory that remembers each device, loads the sound library, and
 * resets the fake library's exported counters, which are process globals shared by all tests.
 * Slots turns each written header back into its ring index by its distance from the start of the
 * header block, so tests can check which buffers were written and in what order.
 */
#include <chrono>
#include <cstring>

#include "fake_devices.h"
#include "form_fixture.h"
#include "platform/wave/sdl_wave_out.h"

namespace {

class SoundHostTest : public FormFixture {
protected:
    TForm1& Started() {
        TForm1& f = MakeForm();
        // StartSound asks for a new device on each opening; device_ keeps the latest so tests can
        // complete its buffers.
        f.session.sound.createWaveOut = [this] {
            auto device = std::make_unique<RecordingWaveOut>(&wave);
            device_ = device.get();
            return device;
        };
        f.LoadSoundLibrary();
        library_ = LoadLibraryFile(FAKE_SOUND_LIBRARY);
        Counter("fakeWriteCalls") = 0;
        Counter("fakeCleanUpCalls") = 0;
        Counter("fakeInitResult") = 1;
        Counter("fakeForeignThreadCalls") = 0;
        return f;
    }
    // Returns a reference to an exported integer of the fake library, so tests can both read and
    // set it.
    int32_t& Counter(const char* name) {
        return *static_cast<int32_t*>(FindExport(library_, name));
    }
    // Slot numbers of the buffers written so far.
    std::vector<int> Slots() {
        std::vector<int> slots;
        const auto* first =
            reinterpret_cast<const WaveHeader*>(form->session.sound.waveHeaderBlock.get());
        // Pointer subtraction from the first header gives the slot number, 0 to 63.
        for (WaveHeader* h : wave.written) slots.push_back(static_cast<int>(h - first));
        return slots;
    }

    WaveScript wave;
    RecordingWaveOut* device_ = nullptr;
    LibraryHandle library_ = nullptr;
};

TEST_F(SoundHostTest, StartQueuesTheWholeRingFromSlotOne) {
    TForm1& f = Started();
    f.StartSound("../data/mirador.mp3", 44100, 1);
    EXPECT_EQ(wave.format.channels, 2);
    EXPECT_EQ(wave.format.samplesPerSec, 44100u);
    // 44100 frames a second times 4 bytes (two 16-bit channels) is 176400 bytes a second.
    EXPECT_EQ(wave.format.avgBytesPerSec, 176400u);
    EXPECT_EQ(wave.format.blockAlign, 4);
    EXPECT_EQ(wave.format.bitsPerSample, 16);
    // open, pause, 64 prepares, restart, then the 64 writes
    ASSERT_EQ(wave.log.size(), 2u + 64 + 1 + 64);
    EXPECT_EQ(wave.log[0], "open 0");
    EXPECT_EQ(wave.log[1], "pause");
    EXPECT_EQ(wave.log[66], "restart");
    EXPECT_EQ(wave.log[67], "write");
    std::vector<int> expected;
    // Writing starts at slot 1 and wraps, so the order is 1 to 63 and then 0 (64 % 64).
    for (int i = 1; i <= 64; ++i) expected.push_back(i % 64);
    EXPECT_EQ(Slots(), expected);
    EXPECT_EQ(Counter("fakeWriteCalls"), 64);
    EXPECT_EQ(f.session.sound.buffersQueued, 64);
    // A full ring takes nothing more.
    f.FeedSound();
    EXPECT_EQ(Counter("fakeWriteCalls"), 64);
}

TEST_F(SoundHostTest, EveryBufferIsDecodedWithTheChannelsTheDeviceWasOpenedWith) {
    TForm1& f = Started();
    for (const int32_t stereo : {0, 1, 0}) {
        f.StartSound("x.mp3", 22050, stereo);
        EXPECT_EQ(wave.format.channels, stereo ? 2 : 1);
        EXPECT_EQ(wave.format.blockAlign, stereo ? 4 : 2);
        // At 22050 Hz mono gives 2-byte frames, 44100 bytes a second; stereo gives 4-byte frames,
        // 88200.
        EXPECT_EQ(wave.format.avgBytesPerSec, stereo ? 88200u : 44100u);
        EXPECT_EQ(Counter("fakeLastStereo"), stereo);
        device_->Complete(2);
        // Setting the flag to -1 makes sure the refill itself passes the channel flag again.
        Counter("fakeLastStereo") = -1;
        f.FeedSound();
        EXPECT_EQ(Counter("fakeLastStereo"), stereo) << "a refill after the start";
        f.StopSound();
    }
}

TEST_F(SoundHostTest, EachReturnedBufferIsRefilledOnceInOrder) {
    TForm1& f = Started();
    f.StartSound("x.mp3", 44100, 1);
    const std::vector<char> firstFill(wave.written[0]->data, wave.written[0]->data + 32768);
    // Three buffers come back, leaving 61 queued; five feeds then refill exactly those three, 64 +
    // 3 = 67 writes.
    device_->Complete(3);
    EXPECT_EQ(f.session.sound.buffersQueued, 61);
    for (int i = 0; i < 5; ++i) f.FeedSound();
    EXPECT_EQ(Counter("fakeWriteCalls"), 67);
    const std::vector<int> slots = Slots();
    EXPECT_EQ(std::vector<int>(slots.end() - 3, slots.end()), (std::vector<int>{1, 2, 3}));
    // The reused slot carries freshly decoded bytes.
    EXPECT_NE(std::memcmp(wave.written[64]->data, firstFill.data(), 32768), 0);
    EXPECT_EQ(Counter("fakeForeignThreadCalls"), 0);
}

TEST_F(SoundHostTest, StopResetsReturnsEveryBufferAndCleansUpAfterClosing) {
    TForm1& f = Started();
    f.StartSound("x.mp3", 44100, 1);
    wave.log.clear();
    f.StopSound();
    // The stop log is the reset, one entry for each of the 64 buffers, and the close.
    ASSERT_EQ(wave.log.size(), 1u + 64 + 1);
    EXPECT_EQ(wave.log.front(), "reset");
    EXPECT_EQ(wave.log.back(), "close");
    EXPECT_EQ(f.session.sound.buffersQueued, 0);
    EXPECT_EQ(f.session.sound.soundOpen, 0);
    EXPECT_EQ(Counter("fakeCleanUpCalls"), 1);
    EXPECT_EQ(Counter("fakeForeignThreadCalls"), 0);
    f.StopSound();  // closed already: nothing
    EXPECT_EQ(Counter("fakeCleanUpCalls"), 1);
}

TEST_F(SoundHostTest, StartWhileOpenDoesNothingAndAFailedDecoderStartIsANotice) {
    TForm1& f = Started();
    // The decoder start fails; the notice names the file resolved from the player folder, and the
    // device still counts as open.
    Counter("fakeInitResult") = 0;
    f.StartSound("missing.mp3", 44100, 1);
    ASSERT_EQ(boxes.entries.size(), 1u);
    EXPECT_EQ(boxes.entries[0].text,
              "InitMpegPlayer failed\nThe music file missing.mp3 did not open (" +
                  (root_ / "player" / "missing.mp3").string() + ": No such file or directory).");
    EXPECT_EQ(f.session.sound.soundOpen, 1);
    // A start while open neither reopens the device nor shows a second notice.
    f.StartSound("missing.mp3", 44100, 1);
    EXPECT_EQ(wave.opens, 1);
    EXPECT_EQ(boxes.entries.size(), 1u);
}

TEST_F(SoundHostTest, PlaysThroughSdlsDummyDriver) {
    TForm1& f = Started();
    f.session.sound.createWaveOut = [] { return std::make_unique<SdlWaveOut>(); };
    f.StartSound("x.mp3", 44100, 1);
    ASSERT_EQ(f.session.sound.soundOpen, 1) << "the dummy audio driver did not open";
    // The dummy driver consumes in real time: a buffer lasts about 186 ms.
    for (int i = 0; i < 200 && f.session.sound.buffersQueued == 64; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LT(f.session.sound.buffersQueued, 64);
    f.FeedSound();
    f.StopSound();
    EXPECT_EQ(f.session.sound.buffersQueued, 0);
    // The fake counts calls from any thread other than its first caller's, so zero means all
    // decoding stayed on the test's thread.
    EXPECT_EQ(Counter("fakeForeignThreadCalls"), 0);
}

}  // namespace
