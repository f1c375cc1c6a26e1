// The player's side of the music: the music library bound by name, and a
// ring of wave buffers refilled once per frame. The launcher, the capture run
// and the editor drive the same chain.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audiodec/audiodec.h"
#include "platform/wave/wave_out.h"

using audiodec::CleanUpSoundProc;
using audiodec::InitMpegPlayerProc;
using audiodec::WriteSoundProc;

class SoundHost {
public:
    // The output rate the player's music plays at.
    static constexpr int32_t kMusicRate = 44100;

    SoundHost();
    ~SoundHost();
    SoundHost(const SoundHost&) = delete;
    SoundHost& operator=(const SoundHost&) = delete;

    // Binds the library's three exports. Empty on success, else the notice
    // that names what is missing.
    std::string Bind(const std::string& libraryPath);
    // Opens the wave device and queues the whole ring (Open, then Begin);
    // false (with the notice shown) when no device opens. The music starts
    // skipMilliseconds in.
    bool Start(const char* fileName, int32_t outputRate, int32_t stereo,
               uint32_t skipMilliseconds = 0);
    // The part of Start that may ask the user something: starts the decoder
    // (skipMilliseconds in) and opens the device, paused, with the ring
    // prepared. Nothing plays yet.
    bool Open(const char* fileName, int32_t outputRate, int32_t stereo,
              uint32_t skipMilliseconds = 0);
    // Restarts the opened device and queues the whole ring: the music starts.
    void Begin();
    // Decodes the music's next milliseconds and drops them.
    void Skip(uint32_t milliseconds, int32_t outputRate, int32_t stereo);
    // Decodes and queues one more buffer when the ring has room.
    void Feed();
    void Stop();
    // The device's buffer-done notification, on the device's thread.
    static void WaveOutDone(void* device, uint32_t message, void* instance, uintptr_t param1,
                            uintptr_t param2);

    // The music heard so far, in milliseconds from the start of the music
    // file; none while no music plays or the device cannot tell.
    std::optional<double> HeardMilliseconds();

    // The ring's buffers, in slot order.
    WaveHeader* Headers() const;

    // Creates the wave device at every start; tests and the capture run
    // install their own.
    std::function<std::unique_ptr<WaveOutDevice>()> createWaveOut;

    void* library = nullptr;
    InitMpegPlayerProc InitMpegPlayer = nullptr;
    WriteSoundProc WriteSound = nullptr;
    CleanUpSoundProc CleanUpSound = nullptr;
    std::unique_ptr<WaveOutDevice> waveOut;
    std::unique_ptr<uint8_t[]> waveHeaderBlock;
    std::atomic<int32_t> soundOpen{0};
    bool running = false;  // Begin has restarted the device
    std::atomic<int32_t> buffersQueued{0};
    int32_t openedStereo = 1;  // the channel layout Open gave the device
    int32_t nextBufferIndex = 0;
    int32_t bufferCount = 64;
    int32_t bufferSize = 32768;
    int32_t openedRate = 0;            // of the music opened
    uint32_t skippedMilliseconds = 0;  // where it started
};
