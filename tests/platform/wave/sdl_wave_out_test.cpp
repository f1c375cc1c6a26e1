/*
 * Tests SdlWaveOut through its buffer-queue calls: Open with a callback and instance pointer,
 * Prepare each header, Write it, then Restart to play. Pause, Reset, Close and GetPosition are
 * tested alongside. Recorder takes the WOM_DONE notifications on whatever thread the device uses,
 * under a mutex, and wakes waiters through a condition variable, so tests block with timeouts
 * instead of polling. Buffers builds headers over owned data whose bytes never equal a chosen
 * silence value, which lets the disk-driver test find the written bytes in SDL's output file.
 * ScopedEnv picks SDL drivers through the environment for one scope.
 */
#include "platform/wave/sdl_wave_out.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Sets an environment variable for the scope, putting the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before setenv, which may replace the storage
        // getenv pointed at.
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (hadOld_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::string old_;
    bool hadOld_ = false;
};

// Collects the buffer-done notifications and the thread they came on.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<WaveHeader*> done;
    std::vector<std::thread::id> threads;
    int otherMessages = 0;

    // Static so it can be passed as a plain function pointer. instance carries the Recorder, and
    // on WOM_DONE param1 carries the finished header.
    static void Callback(void*, uint32_t message, void* instance, uintptr_t param1, uintptr_t) {
        auto* self = static_cast<Recorder*>(instance);
        std::lock_guard lock(self->mutex);
        if (message == WOM_DONE) {
            self->done.push_back(reinterpret_cast<WaveHeader*>(param1));
            self->threads.push_back(std::this_thread::get_id());
        } else {
            ++self->otherMessages;
        }
        self->changed.notify_all();
    }

    size_t Count() {
        std::lock_guard lock(mutex);
        return done.size();
    }

    // count is a running total of notifications, not a number of new ones. The predicate is
    // rechecked on each wake, and false means the timeout came first.
    bool WaitFor(size_t count, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return done.size() >= count; });
    }
};

WaveFormat Format(uint16_t channels, uint16_t bits, uint32_t rate = 44100) {
    WaveFormat f;
    f.channels = channels;
    f.bitsPerSample = bits;
    f.samplesPerSec = rate;
    // Bytes per frame: 2 channels at 16 bits give 4, and at 44100 frames a second that is 176400
    // bytes a second.
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// Headers over owned data; data bytes never equal `avoid` (the silence).
struct Buffers {
    std::vector<std::vector<char>> data;
    std::vector<WaveHeader> headers;

    Buffers(const std::vector<uint32_t>& sizes, uint8_t avoid = 0) : headers(sizes.size()) {
        uint32_t n = 0;
        for (size_t i = 0; i < sizes.size(); ++i) {
            std::vector<char> bytes(sizes[i]);
            for (char& b : bytes) {
                // A counter running across all buffers gives values 1 to 251. A value equal to
                // avoid is raised by one, to at most 252, so no byte is ever the silence value.
                uint8_t v = static_cast<uint8_t>(n++ * 7 % 251 + 1);
                if (v == avoid) v = static_cast<uint8_t>(v + 1);
                b = static_cast<char>(v);
            }
            data.push_back(std::move(bytes));
        }
        // Headers take their pointers only once every buffer is stored in data.
        for (size_t i = 0; i < sizes.size(); ++i) {
            headers[i].data = data[i].data();
            headers[i].bufferLength = sizes[i];
        }
    }

    // The buffers back to back, which is the stream the device should play.
    std::vector<char> All() const {
        std::vector<char> all;
        for (const auto& d : data) all.insert(all.end(), d.begin(), d.end());
        return all;
    }
};

class WaveOutTest : public ::testing::Test {
protected:
    bool Open(const WaveFormat& format = Format(2, 16)) {
        return device.Open(0, format, &Recorder::Callback, &recorder);
    }
    void PrepareAll(Buffers& b) {
        // A failed ASSERT here leaves only this helper; the test itself goes on.
        for (auto& h : b.headers) ASSERT_TRUE(device.Prepare(&h));
    }

    Recorder recorder;
    // Declared after recorder, so the device is destroyed first.
    SdlWaveOut device;
};

TEST_F(WaveOutTest, RingOfBuffersComesBackInWriteOrderOnTheAudioThread) {
    ASSERT_TRUE(Open());
    Buffers ring({2048, 2048, 2048, 2048});
    PrepareAll(ring);
    device.Restart();
    // Like the player's ring: each buffer is written again once it is back.
    constexpr size_t kWrites = 24;
    std::vector<WaveHeader*> written;
    for (size_t i = 0; i < kWrites; ++i) {
        // From the fifth write on, waits for enough returns. Write 4 waits for one, so header 0 is
        // back before it is queued again.
        if (i >= ring.headers.size()) {
            ASSERT_TRUE(recorder.WaitFor(i - ring.headers.size() + 1));
        }
        WaveHeader* h = &ring.headers[i % ring.headers.size()];
        ASSERT_TRUE(device.Write(h));
        EXPECT_EQ(h->flags & (WHDR_INQUEUE | WHDR_DONE), WHDR_INQUEUE);
        written.push_back(h);
    }
    ASSERT_TRUE(recorder.WaitFor(kWrites));
    std::this_thread::sleep_for(100ms);  // nothing more may arrive

    std::lock_guard lock(recorder.mutex);
    // Completions must come back in write order. Each one must arrive on a thread other than the
    // test's.
    EXPECT_EQ(recorder.done, written);
    EXPECT_EQ(recorder.otherMessages, 0);
    for (const auto& id : recorder.threads) EXPECT_NE(id, std::this_thread::get_id());
    for (const auto& h : ring.headers) {
        EXPECT_EQ(h.flags, static_cast<uint32_t>(WHDR_PREPARED | WHDR_DONE));
    }
}

TEST_F(WaveOutTest, PauseHoldsBuffersUntilRestart) {
    ASSERT_TRUE(Open());  // opens paused
    Buffers b({1024, 1024, 1024});
    PrepareAll(b);
    for (auto& h : b.headers) ASSERT_TRUE(device.Write(&h));
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(recorder.Count(), 0u);

    device.Restart();
    ASSERT_TRUE(recorder.WaitFor(3));

    device.Pause();
    // Clears only DONE on the returned header, keeping PREPARED, before writing it again while
    // paused.
    b.headers[0].flags &= ~static_cast<uint32_t>(WHDR_DONE);
    ASSERT_TRUE(device.Write(&b.headers[0]));
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(recorder.Count(), 3u);
    device.Restart();
    EXPECT_TRUE(recorder.WaitFor(4));
}

TEST_F(WaveOutTest, PositionCountsTheFramesTakenLessWhatSdlHolds) {
    WavePosition position;
    EXPECT_FALSE(device.GetPosition(&position));  // not open
    ASSERT_TRUE(Open());
    ASSERT_TRUE(device.GetPosition(&position));
    EXPECT_EQ(position.consumed, 0u);
    EXPECT_EQ(position.Heard(), 0u);
    Buffers b({4096, 4096, 4096});  // 1024 frames each
    PrepareAll(b);
    for (auto& h : b.headers) ASSERT_TRUE(device.Write(&h));
    device.Restart();
    ASSERT_TRUE(recorder.WaitFor(3));
    ASSERT_TRUE(device.GetPosition(&position));
    // Three buffers of 4096 bytes at 4 bytes per frame make 3072 frames.
    EXPECT_EQ(position.consumed, 3072u);
    // One or two callback buffers of 1024 frames are taken to be on their way.
    EXPECT_GE(position.held, 1024u);
    EXPECT_LE(position.held, 2048u);
    // Silence after the music is not counted; what is held runs down.
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(device.GetPosition(&position));
    EXPECT_EQ(position.consumed, 3072u);
    EXPECT_GE(position.Heard(), 1024u);
    device.Close();
    EXPECT_FALSE(device.GetPosition(&position));
}

TEST_F(WaveOutTest, ResetReturnsEveryQueuedBufferBeforeItReturns) {
    ASSERT_TRUE(Open());
    // A second of sound each: none can finish before the Reset.
    Buffers b(std::vector<uint32_t>(6, 176400));
    PrepareAll(b);
    device.Restart();
    for (auto& h : b.headers) ASSERT_TRUE(device.Write(&h));
    EXPECT_FALSE(device.Unprepare(&b.headers[5])) << "a queued buffer stays prepared";
    EXPECT_FALSE(device.Write(&b.headers[5])) << "a buffer is queued once";

    // Reset returns only after all six notifications, in queue order. The checks below read them
    // without waiting.
    device.Reset();
    {
        std::lock_guard lock(recorder.mutex);
        ASSERT_EQ(recorder.done.size(), 6u);
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(recorder.done[i], &b.headers[i]);
    }
    for (auto& h : b.headers) {
        EXPECT_EQ(h.flags, static_cast<uint32_t>(WHDR_PREPARED | WHDR_DONE));
        EXPECT_TRUE(device.Unprepare(&h));
        EXPECT_EQ(h.flags, static_cast<uint32_t>(WHDR_DONE));
    }
    EXPECT_FALSE(device.Write(&b.headers[0])) << "an unprepared buffer is refused";

    // The device was playing: a buffer written after the Reset plays on.
    Buffers more({1024});
    PrepareAll(more);
    ASSERT_TRUE(device.Write(&more.headers[0]));
    // Seven counts the six returned by the Reset.
    EXPECT_TRUE(recorder.WaitFor(7));
}

TEST_F(WaveOutTest, CloseReturnsBuffersStillQueued) {
    ASSERT_TRUE(Open());
    Buffers b({4096, 4096});
    PrepareAll(b);
    for (auto& h : b.headers) ASSERT_TRUE(device.Write(&h));
    device.Close();
    // Counted right after Close without waiting, so Close delivers the notifications before
    // returning.
    EXPECT_EQ(recorder.Count(), 2u);
    EXPECT_FALSE(device.Write(&b.headers[0])) << "closed";
    device.Close();  // twice is harmless
}

TEST_F(WaveOutTest, OpenFailsCleanly) {
    {
        // An unknown driver name makes Open fail. The calls that follow must be harmless on a
        // device that never opened, though Prepare still succeeds.
        ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        EXPECT_FALSE(Open());
        Buffers b({64});
        PrepareAll(b);
        EXPECT_FALSE(device.Write(&b.headers[0]));
        device.Pause();
        device.Restart();
        device.Reset();
        device.Close();
    }
    struct Case {
        const char* what;
        WaveFormat format;
    };
    WaveFormat notPcm = Format(2, 16);
    // A format tag other than the one Format leaves in place.
    notPcm.formatTag = 3;
    WaveFormat badAlign = Format(2, 16);
    // 2 channels of 16 bits need 4 bytes per frame, so 2 does not match.
    badAlign.blockAlign = 2;
    const Case cases[] = {{"not PCM", notPcm},
                          {"24 bits", Format(2, 24)},
                          {"no channels", Format(0, 16)},
                          {"no rate", Format(2, 16, 0)},
                          {"block alignment", badAlign}};
    for (const Case& c : cases) EXPECT_FALSE(Open(c.format)) << c.what;
    // The driver variable has been restored by now, so the default driver opens.
    EXPECT_TRUE(Open()) << "the failures left nothing behind";
    EXPECT_FALSE(Open()) << "already open";
    EXPECT_FALSE(device.Open(5, Format(2, 16), nullptr, nullptr)) << "no such device";
}

// The disk driver writes the stream to a file: the written buffers must be in
// it exactly once each, in order, without gaps, between stretches of silence.
TEST_F(WaveOutTest, DiskDriverGetsExactlyTheWrittenBytes) {
    struct Case {
        uint16_t channels;
        uint16_t bits;
        uint8_t silence;
    };
    // Silence is 0 for signed 16-bit and 0x80 for unsigned 8-bit, and the buffer bytes avoid it.
    for (const Case c : {Case{2, 16, 0x00}, Case{1, 8, 0x80}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
        // The process id and bit depth keep concurrent runs, and the two cases, on separate files.
        const std::string path = testing::TempDir() + "cw_wave_disk_" + std::to_string(getpid()) +
                                 "_" + std::to_string(c.bits) + ".raw";
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", path.c_str());
        Recorder rec;
        SdlWaveOut out;
        ASSERT_TRUE(out.Open(0, Format(c.channels, c.bits), &Recorder::Callback, &rec));
        // Sizes that straddle the driver's callback blocks, and an empty one.
        Buffers b({4000, 4, 3000, 0, 8192, 12, 5000}, c.silence);
        for (auto& h : b.headers) ASSERT_TRUE(out.Prepare(&h));
        for (auto& h : b.headers) ASSERT_TRUE(out.Write(&h));
        out.Restart();
        // The empty buffer still gets its notification, so all seven are awaited.
        ASSERT_TRUE(rec.WaitFor(b.headers.size()));
        std::this_thread::sleep_for(100ms);
        out.Close();

        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        // Removed before the checks, so a failed assertion leaves no file behind.
        std::remove(path.c_str());
        const std::vector<char> expected = b.All();
        size_t start = 0;
        while (start < bytes.size() && static_cast<uint8_t>(bytes[start]) == c.silence) ++start;
        ASSERT_GE(bytes.size(), start + expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + start));
        for (size_t i = start + expected.size(); i < bytes.size(); ++i) {
            ASSERT_EQ(static_cast<uint8_t>(bytes[i]), c.silence) << "at " << i;
        }
        std::lock_guard lock(rec.mutex);
        ASSERT_EQ(rec.done.size(), b.headers.size());
        for (size_t i = 0; i < b.headers.size(); ++i) EXPECT_EQ(rec.done[i], &b.headers[i]);
    }
}

}  // namespace
