// The run's clock against simulated sound cards: the picture stays within a
// frame of the sound that is heard, whatever the card's own clock and
// latency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>

#include "platform/clock/music_clock.h"
#include "platform/wave/wave_out.h"
#include "player/sound/sound_host.h"

namespace {

constexpr double kRate = 44100;
constexpr double kFrame = 1000.0 / 60;

// A sound card on a simulated time line, as SDL drives one: every callback
// takes a chunk of frames out of the written buffers, and the card plays
// them after the chunk before it and a latency of its own. Its clock may run
// slow. It reports what was taken and what it holds as the SDL backend
// estimates it: the chunks in flight, running down at the nominal rate
// between callbacks, plus the latency it states.
class SimulatedCard : public WaveOutDevice {
public:
    SimulatedCard(double speed, double latencyMs, double* wallMs)
        : speed_(speed), latencyFrames_(latencyMs * kRate / 1000), wall_(wallMs) {}

    bool Open(int, const WaveFormat&, WaveOutCallback callback, void* instance) override {
        callback_ = callback;
        instance_ = instance;
        return true;
    }
    void Pause() override { playing_ = false; }
    bool Prepare(WaveHeader* h) override {
        h->flags |= WHDR_PREPARED;
        return true;
    }
    void Restart() override {
        playing_ = true;
        started_ = *wall_;
    }
    bool Write(WaveHeader* h) override {
        h->flags |= WHDR_INQUEUE;
        queue_.push_back(h);
        return true;
    }
    void Reset() override {
        while (!queue_.empty()) Complete();
    }
    bool Unprepare(WaveHeader*) override { return true; }
    void Close() override { Reset(); }
    bool GetPosition(WavePosition* p) override {
        Run();
        p->consumed = consumed_;
        const double since = (*wall_ - lastCallback_) * kRate / 1000;
        p->held = static_cast<uint64_t>(latencyFrames_ +
                                        std::clamp(2 * kChunk - since, kChunk, 2 * kChunk));
        return true;
    }

    // Callbacks up to now.
    void Run() {
        if (!playing_) return;
        const double chunkMs = kChunk / (kRate * speed_) * 1000;
        while (started_ + callbacks_ * chunkMs <= *wall_) {
            lastCallback_ = started_ + callbacks_ * chunkMs;
            ++callbacks_;
            double want = kChunk * 4;  // bytes
            while (want > 0 && !queue_.empty()) {
                WaveHeader* h = queue_.front();
                const double n = std::min<double>(want, h->bufferLength - offset_);
                offset_ += static_cast<uint32_t>(n);
                want -= n;
                consumed_ += static_cast<uint64_t>(n) / 4;
                if (offset_ == h->bufferLength) Complete();
            }
        }
    }
    // What the listener hears now, in milliseconds of music: chunk k, taken
    // at callback k, plays after chunk k - 1 and the latency.
    double TrulyHeardMs() const {
        if (!playing_) return 0;
        const double frames = (*wall_ - started_) * kRate * speed_ / 1000 - kChunk - latencyFrames_;
        return std::max(0.0, frames) * 1000 / kRate;
    }

private:
    static constexpr double kChunk = 1024;

    void Complete() {
        WaveHeader* h = queue_.front();
        queue_.pop_front();
        offset_ = 0;
        h->flags = (h->flags & ~static_cast<uint32_t>(WHDR_INQUEUE)) | WHDR_DONE;
        callback_(this, WOM_DONE, instance_, reinterpret_cast<uintptr_t>(h), 0);
    }

    double speed_;
    double latencyFrames_;
    double* wall_;
    WaveOutCallback callback_ = nullptr;
    void* instance_ = nullptr;
    bool playing_ = false;
    double started_ = 0;
    double lastCallback_ = 0;
    int64_t callbacks_ = 0;
    std::deque<WaveHeader*> queue_;
    uint32_t offset_ = 0;
    uint64_t consumed_ = 0;
};

struct SyncResult {
    double worst = 0;  // the largest picture-minus-sound offset in the last second
    double last = 0;
};

// A minute of 60 frames a second: the music starts, the clock is read once
// per frame, one buffer is fed per frame, as the playback loop does.
SyncResult PlayAMinute(double speed, double latencyMs) {
    double wall = 1000;
    SimulatedCard* card = nullptr;
    SoundHost host;
    host.createWaveOut = [&] {
        auto device = std::make_unique<SimulatedCard>(speed, latencyMs, &wall);
        card = device.get();
        return device;
    };
    host.bufferCount = 8;
    host.bufferSize = 16384;
    MusicClock clock;
    EXPECT_TRUE(host.Start("music.mp3", static_cast<int32_t>(kRate), 1));
    const double t0 = clock.Update(wall, host.HeardMilliseconds());
    double last = t0;
    SyncResult result;
    for (int frame = 1; frame <= 60 * 60; ++frame) {
        // Frames a little uneven, as a loop's are.
        wall += kFrame + ((frame * 7919) % 5 - 2) * 0.8;
        card->Run();
        host.Feed();
        const double now = clock.Update(wall, host.HeardMilliseconds());
        EXPECT_GE(now, last);
        EXPECT_LE(now - last - (kFrame + 1.6), kFrame + 1e-9);
        last = now;
        const double offset = (now - t0) - card->TrulyHeardMs();
        if (frame > 59 * 60) result.worst = std::max(result.worst, std::abs(offset));
        result.last = offset;
    }
    host.Stop();
    return result;
}

TEST(MusicSync, APictureWithinAFrameOfTheSoundAfterAMinute) {
    struct Case {
        const char* card;
        double speed;
        double latencyMs;
    };
    for (const Case& c :
         {Case{"on time", 1.0, 0}, Case{"1% slow", 0.99, 0}, Case{"100 ms of latency", 1.0, 100},
          Case{"1% slow, 100 ms of latency", 0.99, 100}}) {
        SCOPED_TRACE(c.card);
        const SyncResult r = PlayAMinute(c.speed, c.latencyMs);
        std::printf(
            "%s: picture %+.2f ms from the sound after a minute (worst %.2f ms in its "
            "last second)\n",
            c.card, r.last, r.worst);
        EXPECT_LT(r.worst, kFrame);
    }
}

}  // namespace
