// The wave device of a capture run. Buffers written to it play in order as
// the virtual clock passes and go, sample by sample, into a sound track; each
// one is reported done when its last byte has played, as a sound card reports
// it, so the sound host's ring drains and fills as it does on a device. While
// the device is closed, paused or has nothing queued, the track gets silence:
// it stays as long as the pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/wave/wave_out.h"

class CaptureSoundCard {
public:
    // Takes played sound: frameCount x channels interleaved 16-bit samples;
    // false when it cannot (the card then stops playing into it).
    using Track = std::function<bool(const int16_t* samples, size_t frameCount)>;

    // The one format the card plays: 16-bit PCM at sampleRate.
    CaptureSoundCard(uint32_t sampleRate, uint16_t channels, Track track);
    ~CaptureSoundCard();
    CaptureSoundCard(const CaptureSoundCard&) = delete;
    CaptureSoundCard& operator=(const CaptureSoundCard&) = delete;

    // A device on this card, for SoundHost::createWaveOut. Opening it refuses
    // any other format.
    std::unique_ptr<WaveOutDevice> CreateDevice();

    // Plays on until `time` (sample frames since the capture began). False
    // when the track refused sound.
    bool PlayUntil(uint64_t time);
    uint64_t Played() const { return played_; }

    // Called when a buffer is written (the capture times the music with it).
    std::function<void()> onWrite;

private:
    class Device;
    friend class Device;

    bool Open(Device* device, const WaveFormat& format, WaveOutCallback callback, void* instance);
    bool Write(WaveHeader* header);
    void ReturnAll();
    void Close(Device* device);
    void Complete(WaveHeader* header);

    uint32_t sampleRate_;
    uint16_t channels_;
    Track track_;
    Device* open_ = nullptr;  // the device that holds the card
    bool playing_ = false;
    WaveOutCallback callback_ = nullptr;
    void* instance_ = nullptr;
    WaveHeader* head_ = nullptr;
    WaveHeader* tail_ = nullptr;
    size_t headOffset_ = 0;  // bytes of head_ already played
    uint64_t played_ = 0;
    uint64_t musicBytes_ = 0;  // taken out of the buffers since the device opened
    bool trackFailed_ = false;
    std::vector<uint8_t> chunk_;    // what played since the last call
    std::vector<int16_t> samples_;  // the same as samples
};
