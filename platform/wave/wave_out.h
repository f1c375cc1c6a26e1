// The wave output device: buffers written in order, played in order, each
// reported through the callback when it is done.
#pragma once

#include <cstdint>

struct WaveFormat {
    uint16_t formatTag = 1;  // PCM
    uint16_t channels = 2;
    uint32_t samplesPerSec = 44100;
    uint32_t avgBytesPerSec = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
};

struct WaveHeader {
    char* data = nullptr;
    uint32_t bufferLength = 0;
    uint32_t bytesRecorded = 0;
    uintptr_t user = 0;
    uint32_t flags = 0;
    uint32_t loops = 0;
    WaveHeader* next = nullptr;
    uintptr_t reserved = 0;
};

enum : uint32_t {
    WOM_OPEN = 0x3BB,
    WOM_CLOSE = 0x3BC,
    WOM_DONE = 0x3BD,
    WHDR_DONE = 1,
    WHDR_PREPARED = 2,
    WHDR_INQUEUE = 16,
};

// Called on the audio thread (or inside Reset) with WOM_DONE and the header
// as param1. It must not call back into the device.
using WaveOutCallback = void (*)(void* device, uint32_t message, void* instance, uintptr_t param1,
                                 uintptr_t param2);

// How far playback has come, in sample frames since the device was opened.
struct WavePosition {
    uint64_t consumed = 0;  // taken out of the written buffers
    uint64_t held = 0;      // of those, still on their way out: not heard yet
    uint64_t Heard() const { return consumed > held ? consumed - held : 0; }
};

class WaveOutDevice {
public:
    virtual ~WaveOutDevice() = default;
    // Opens device number deviceId (0 = the first device); false when there
    // is none or it refuses the format.
    virtual bool Open(int deviceId, const WaveFormat& format, WaveOutCallback callback,
                      void* instance) = 0;
    virtual void Pause() = 0;
    virtual bool Prepare(WaveHeader* header) = 0;
    virtual void Restart() = 0;
    // Queues the buffer behind those already written.
    virtual bool Write(WaveHeader* header) = 0;
    // Stops at once and returns every queued buffer through the callback.
    virtual void Reset() = 0;
    virtual bool Unprepare(WaveHeader* header) = 0;
    virtual void Close() = 0;
    // Where playback stands now; false when the device cannot tell.
    virtual bool GetPosition(WavePosition* position) {
        (void)position;
        return false;
    }
};
