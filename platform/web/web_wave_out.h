// The wave output device over Web Audio.
//
// Every written buffer becomes an audio buffer scheduled right behind the one
// before it on the page's audio context (Module.cwAudioContext, created by
// the page in answer to a gesture). When it has played, the browser reports
// it and the device callback runs with WOM_DONE, on the page's main thread
// like everything else here. 16-bit PCM only.
#pragma once

#include <cstdint>

#include "platform/wave/wave_out.h"

class WebWaveOut : public WaveOutDevice {
public:
    WebWaveOut() = default;
    WebWaveOut(const WebWaveOut&) = delete;
    WebWaveOut& operator=(const WebWaveOut&) = delete;
    ~WebWaveOut() override;

    // False without an audio context or for a format other than 16-bit PCM.
    bool Open(int deviceId, const WaveFormat& format, WaveOutCallback callback,
              void* instance) override;
    // Holds the sound (the audio context) until Restart.
    void Pause() override;
    bool Prepare(WaveHeader* header) override;
    void Restart() override;
    bool Write(WaveHeader* header) override;
    void Reset() override;
    bool Unprepare(WaveHeader* header) override;
    void Close() override;

    // The sample frames heard since the first written one (the audio
    // context's clock, less the output latency), as consumed with none
    // held; never runs backwards.
    bool GetPosition(WavePosition* position) override;

    // The browser's report that header has played.
    void Played(WaveHeader* header);

private:
    void Schedule(WaveHeader* header);
    void Complete(WaveHeader* header);

    bool open_ = false;
    bool paused_ = true;
    WaveFormat format_;
    WaveOutCallback callback_ = nullptr;
    void* instance_ = nullptr;
    // Written and not yet reported, in order.
    WaveHeader* head_ = nullptr;
    WaveHeader* tail_ = nullptr;
    uint64_t heardFrames_ = 0;
};
