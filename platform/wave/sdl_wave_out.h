// The wave output device over SDL audio.
//
// Written buffers form a queue linked through WaveHeader::next (nothing is
// allocated per buffer). The audio callback copies them into the stream in
// order and reports each one used up through the device callback, on the
// audio thread and inside SDL's device lock: the device callback must not call
// back into the device (it may update atomics or signal).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wave/wave_out.h"

class SdlWaveOut : public WaveOutDevice {
public:
    SdlWaveOut() = default;
    SdlWaveOut(const SdlWaveOut&) = delete;
    SdlWaveOut& operator=(const SdlWaveOut&) = delete;
    ~SdlWaveOut() override;

    // Opens output device deviceId (0 = the first, or the driver's default
    // device when it lists none) with exactly the given PCM format (8 or
    // 16 bits). The device starts paused.
    bool Open(int deviceId, const WaveFormat& format, WaveOutCallback callback,
              void* instance) override;
    void Pause() override;
    bool Prepare(WaveHeader* header) override;
    void Restart() override;
    bool Write(WaveHeader* header) override;
    // Also keeps the device paused or playing as it was, so buffers written
    // after a Reset play without a Restart unless the device was paused.
    void Reset() override;
    bool Unprepare(WaveHeader* header) override;
    // Returns any buffers still queued (as Reset does), then closes.
    void Close() override;
    // Frames taken by SDL's callback, less what SDL and the driver are
    // taken to hold: two callback buffers at a callback (the one just filled
    // and the one playing), running down at the sample rate until the next
    // one. SDL does not say what the system's mixer holds besides.
    bool GetPosition(WavePosition* position) override;

private:
    static void AudioCallback(void* self, uint8_t* stream, int length);
    void Fill(uint8_t* stream, size_t length);
    void Complete(WaveHeader* header);

    uint32_t device_ = 0;  // SDL_AudioDeviceID, 0 when closed
    bool audioUp_ = false;
    bool paused_ = true;
    uint8_t silence_ = 0;
    WaveOutCallback callback_ = nullptr;
    void* instance_ = nullptr;
    // Guarded by the SDL device lock while the device is open.
    WaveHeader* head_ = nullptr;
    WaveHeader* tail_ = nullptr;
    size_t headOffset_ = 0;       // bytes of head_ already played
    uint64_t consumedBytes_ = 0;  // taken out of the buffers since Open
    int64_t lastFillNs_ = -1;     // steady clock at the last callback
    // Set at Open.
    uint32_t frameBytes_ = 4;
    uint32_t rate_ = 44100;
    uint32_t callbackFrames_ = 0;
};
