// Display and wave devices that record what the player asks of them.
#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/display/display_device.h"
#include "platform/surface/surface.h"
#include "platform/wave/wave_out.h"

// Shared by the test and every FakeDisplay made from it: the test sets the fields above `log`
// before a run, and the fake writes `log` and the fields after it. Each display keeps a raw
// pointer to the script, so the script must outlive every display made from it.
struct DisplayScript {
    bool createFails = false;
    bool exclusiveFails = false;
    std::set<std::pair<int, int>> modes = {{320, 240}, {640, 480}, {800, 600}};
    // Each refused request takes one off, so 2 makes the first two CreateFlipChain calls fail and
    // the third succeed.
    int chainFailures = 0;  // flip-chain requests refused before one succeeds
    bool noWindow = false;
    // Compared with flips plus window shows in PumpEvents. Once that count is reached, every later
    // PumpEvents call presses the key again; -1 never presses.
    int keyAfterFrames = -1;   // a key press arrives with this frame's events
    int flipMilliseconds = 0;  // a flip waits this long, as for a display refresh
    std::vector<std::string> log;
    int flips = 0;
    int shown = 0;
    int width = 0, height = 0;
    // Holds width x height pixels, copied at each Flip that has a back surface and at each
    // ShowWindowDc.
    std::vector<uint32_t> lastBack;  // the back buffer at the last flip
};

// Appends one entry to the script's log for each create, exclusive, mode, chain and release call,
// in call order, so tests can compare the whole sequence of requests.
class FakeDisplay : public DisplayDevice {
public:
    explicit FakeDisplay(DisplayScript* script) : s_(script) {}
    ~FakeDisplay() override { s_->log.push_back("release"); }
    bool Create() override {
        s_->log.push_back("create");
        return !s_->createFails;
    }
    bool SetExclusive() override {
        s_->log.push_back("exclusive");
        return !s_->exclusiveFails;
    }
    bool SetMode(int w, int h, int bits) override {
        s_->log.push_back("mode " + std::to_string(w) + "x" + std::to_string(h) + "x" +
                          std::to_string(bits));
        // Only sizes listed in `modes` are accepted, and `bits` is only logged. Width and height
        // change only on success, so a later flip chain is sized by the last accepted mode.
        if (!s_->modes.count({w, h})) return false;
        s_->width = w;
        s_->height = h;
        return true;
    }
    bool CreateFlipChain(int backBuffers, bool videoMemory) override {
        s_->log.push_back("chain " + std::to_string(backBuffers) +
                          (videoMemory ? " video" : " any"));
        if (s_->chainFailures > 0) {
            --s_->chainFailures;
            return false;
        }
        // Each successful chain replaces any earlier back surface, including one made by
        // OpenWindowDc.
        back_ = std::make_unique<Surface>(s_->width, s_->height);
        return true;
    }
    bool IsLost() override { return false; }
    void Restore() override {}
    // Null until a flip chain or a window has made the back surface.
    Dc* GetBackDc() override { return back_ ? back_->GetDc() : nullptr; }
    void ReleaseBackDc() override {}
    void Flip() override {
        ++s_->flips;
        if (s_->flipMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(s_->flipMilliseconds));
        // The count and the sleep happen even without a back surface. Only the pixel copy needs
        // one.
        if (back_) s_->lastBack.assign(back_->Pixels(), back_->Pixels() + s_->width * s_->height);
    }
    Dc* OpenWindowDc(int* w, int* h) override {
        if (s_->noWindow) return nullptr;
        // The window size is always 1000 x 700, whatever the caller passes in, and it replaces any
        // back surface from a flip chain.
        s_->width = *w = 1000;
        s_->height = *h = 700;
        back_ = std::make_unique<Surface>(*w, *h);
        return back_->GetDc();
    }
    void ShowWindowDc() override {
        ++s_->shown;
        s_->lastBack.assign(back_->Pixels(), back_->Pixels() + s_->width * s_->height);
    }
    void PumpEvents(const std::function<void()>& onKeyDown) override {
        // Flips and window shows both count as frames, so a scripted key arrives in windowed and
        // full-screen runs alike.
        const int frames = s_->flips + s_->shown;
        if (s_->keyAfterFrames >= 0 && frames >= s_->keyAfterFrames) onKeyDown();
    }
    void SetCursorVisible(bool) override {}

private:
    DisplayScript* s_;
    std::unique_ptr<Surface> back_;
};

struct WaveScript {
    bool openFails = false;
    std::vector<std::string> log;
    WaveFormat format;
    // Buffers written but not yet handed back. Complete and Reset take them from the front, oldest
    // first.
    std::deque<WaveHeader*> queue;
    // Every buffer ever written, in order. A slot that is refilled appears here once for each
    // write.
    std::vector<WaveHeader*> written;
    int opens = 0;
};

// Buffers are never finished on their own: they stay queued until the test calls Complete, or
// until Reset returns them all.
class RecordingWaveOut : public WaveOutDevice {
public:
    explicit RecordingWaveOut(WaveScript* script) : s_(script) {}
    bool Open(int deviceId, const WaveFormat& format, WaveOutCallback callback,
              void* instance) override {
        s_->log.push_back("open " + std::to_string(deviceId));
        ++s_->opens;
        s_->format = format;
        callback_ = callback;
        instance_ = instance;
        // The call, the format and the callback are recorded even when the scripted open fails.
        return !s_->openFails;
    }
    void Pause() override { s_->log.push_back("pause"); }
    bool Prepare(WaveHeader* h) override {
        h->flags |= WHDR_PREPARED;
        s_->log.push_back("prepare");
        return true;
    }
    void Restart() override { s_->log.push_back("restart"); }
    bool Write(WaveHeader* h) override {
        s_->log.push_back("write");
        s_->queue.push_back(h);
        s_->written.push_back(h);
        return true;
    }
    void Reset() override {
        s_->log.push_back("reset");
        // Hands back every queued buffer through the callback, as Complete does.
        Complete(s_->queue.size());
    }
    bool Unprepare(WaveHeader* h) override {
        h->flags &= ~WHDR_PREPARED;
        s_->log.push_back("unprepare");
        return true;
    }
    void Close() override { s_->log.push_back("close"); }

    // Returns the n oldest buffers through the callback on another thread.
    void Complete(size_t n) {
        // The buffers are taken off the queue before any callback runs. A count larger than the
        // queue stops once the queue is empty.
        std::vector<WaveHeader*> done;
        for (size_t i = 0; i < n && !s_->queue.empty(); ++i) {
            done.push_back(s_->queue.front());
            s_->queue.pop_front();
        }
        // The player's callback runs on a thread other than the caller's. The join makes Complete
        // return only after every callback has finished, which also keeps the by-reference
        // captures of `done` and `this` valid.
        std::thread audio([&] {
            for (WaveHeader* h : done)
                callback_(this, WOM_DONE, instance_, reinterpret_cast<uintptr_t>(h), 0);
        });
        audio.join();
    }

private:
    WaveScript* s_;
    WaveOutCallback callback_ = nullptr;
    void* instance_ = nullptr;
};
