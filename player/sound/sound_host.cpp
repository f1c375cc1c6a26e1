/*
 * Plays the music through a decoder library bound at run time and a wave device fed from a ring of
 * buffers. Bind looks up the three decoder entry points. Open starts the decoder, drops any
 * skipped lead-in and opens the device paused, with the ring prepared in one block. Begin restarts
 * the device and fills every slot, and each Feed then refills one. The device's thread only
 * decrements the atomic buffersQueued, while the calling thread increments it. Stop, which the
 * destructor also runs, tears down what Open built.
 */
#include "player/sound/sound_host.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/dynlib/dynlib.h"
#include "platform/run_tree/missing_file.h"
#include "platform/ui/message_box.h"

SoundHost::SoundHost() = default;

SoundHost::~SoundHost() {
    Stop();
}

std::string SoundHost::Bind(const std::string& libraryPath) {
    library = LoadLibraryFile(libraryPath);
    if (!library) return "Could not load MP3 Playback DLL (" + libraryPath + ").";
    const auto exports =
        audiodec::Exports::Bind([this](const char* name) { return FindExport(library, name); });
    InitMpegPlayer = exports.initMpegPlayer;
    WriteSound = exports.writeSound;
    CleanUpSound = exports.cleanUpSound;
    // The first export found missing, in the order InitMpegPlayer, WriteSound, CleanUpSound, is
    // the one named.
    const char* missing = !InitMpegPlayer ? "Function InitMpegPlayer() not found!"
                          : !WriteSound   ? "Function WriteSound() not found!"
                          : !CleanUpSound ? "Function CleanUpSound() not found!"
                                          : nullptr;
    if (!missing) return {};
    // A library that is refused is not kept.
    FreeLibraryFile(library);
    library = nullptr;
    InitMpegPlayer = nullptr;
    WriteSound = nullptr;
    CleanUpSound = nullptr;
    return missing;
}

WaveHeader* SoundHost::Headers() const {
    return reinterpret_cast<WaveHeader*>(waveHeaderBlock.get());
}

void SoundHost::WaveOutDone(void*, uint32_t message, void* instance, uintptr_t, uintptr_t) {
    auto* host = static_cast<SoundHost*>(instance);
    if (message == WOM_DONE && host->soundOpen) --host->buffersQueued;
}

bool SoundHost::Start(const char* fileName, int32_t outputRate, int32_t stereo,
                      uint32_t skipMilliseconds) {
    // Open is skipped when sound is already open, and Begin when it is already running. Repeated
    // Starts therefore neither reopen nor restart.
    if (!soundOpen && !Open(fileName, outputRate, stereo, skipMilliseconds)) return false;
    if (!running) Begin();
    return true;
}

bool SoundHost::Open(const char* fileName, int32_t outputRate, int32_t stereo,
                     uint32_t skipMilliseconds) {
    if (soundOpen) return true;
    const std::string name = fileName ? fileName : "";
    // A decoder that does not start is only reported. The device is still opened, and Open can
    // still return true.
    if (InitMpegPlayer && !InitMpegPlayer(name.c_str(), outputRate)) {
        // Names the file tried when it does not open.
        const std::string problem = FileOpenProblem(name);
        ShowNotice(problem.empty() ? "InitMpegPlayer failed"
                                   : "InitMpegPlayer failed\nThe music file " + name +
                                         " did not open (" + problem + ").");
    }
    // Skipping comes before the device opens, so the first buffer fed starts skipMilliseconds into
    // the music.
    Skip(skipMilliseconds, outputRate, stereo);
    WaveFormat format;
    format.formatTag = 1;
    format.channels = stereo == 1 ? 2 : 1;
    format.samplesPerSec = static_cast<uint32_t>(outputRate);
    format.avgBytesPerSec = static_cast<uint32_t>(outputRate) * format.channels * 2;
    format.blockAlign = static_cast<uint16_t>(format.channels * 2);
    format.bitsPerSample = 16;
    waveOut = createWaveOut ? createWaveOut() : nullptr;
    // Passes this as the callback's instance, which WaveOutDone casts back to SoundHost.
    if (!waveOut || !waveOut->Open(0, format, WaveOutDone, this)) {
        waveOut.reset();
        ShowNotice("Could not open waveOut 44khz, 16bit. Get a better soundcard, get a life!");
        return false;
    }
    waveOut->Pause();
    const size_t headerBytes = sizeof(WaveHeader) * static_cast<size_t>(bufferCount);
    waveHeaderBlock.reset(
        new uint8_t[headerBytes + static_cast<size_t>(bufferCount) * bufferSize]());
    WaveHeader* headers = Headers();
    char* buffers = reinterpret_cast<char*>(waveHeaderBlock.get() + headerBytes);
    for (int32_t i = 0; i < bufferCount; ++i) {
        new (&headers[i]) WaveHeader();
        headers[i].data = buffers + static_cast<size_t>(i) * bufferSize;
        headers[i].bufferLength = static_cast<uint32_t>(bufferSize);
        waveOut->Prepare(&headers[i]);
    }
    nextBufferIndex = 0;
    buffersQueued = 0;
    openedStereo = stereo == 1 ? 1 : 0;
    openedRate = outputRate;
    skippedMilliseconds = skipMilliseconds;
    soundOpen = 1;
    // running stays false until Begin, so HeardMilliseconds reports nothing for a device that is
    // open but silent.
    running = false;
    return true;
}

std::optional<double> SoundHost::HeardMilliseconds() {
    WavePosition position;
    if (!soundOpen || !running || openedRate <= 0 || !waveOut->GetPosition(&position))
        return std::nullopt;
    // With 2,000 ms skipped and a position of 88,200 at 44,100 Hz, the result is 2,000 + 2,000 =
    // 4,000 ms.
    return static_cast<double>(skippedMilliseconds) +
           static_cast<double>(position.Heard()) * 1000.0 / openedRate;
}

void SoundHost::Begin() {
    if (!soundOpen || running) return;
    running = true;
    waveOut->Restart();
    for (int32_t i = 0; i < bufferCount; ++i) Feed();
}

void SoundHost::Skip(uint32_t milliseconds, int32_t outputRate, int32_t stereo) {
    if (!WriteSound || milliseconds == 0 || outputRate <= 0) return;
    const int64_t frameBytes = stereo == 1 ? 4 : 2;
    // Dividing before multiplying keeps whole frames. 1,500 ms at 44,100 Hz stereo is 66,150
    // frames, or 264,600 bytes, written as eight 32,768-byte pieces and one of 2,456.
    int64_t bytes = int64_t{milliseconds} * outputRate / 1000 * frameBytes;
    std::vector<char> scratch(static_cast<size_t>(bufferSize > 0 ? bufferSize : 32768));
    while (bytes > 0) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(bytes, scratch.size()));
        WriteSound(scratch.data(), n, stereo);
        bytes -= n;
    }
}

void SoundHost::Feed() {
    if (!soundOpen || buffersQueued >= bufferCount) return;
    // Slots are taken 1, 2, ... and wrap to 0, as in the ring built by Open.
    ++nextBufferIndex;
    const int32_t slot = nextBufferIndex % bufferCount;
    WaveHeader* header = &Headers()[slot];
    if (WriteSound) WriteSound(header->data, bufferSize, openedStereo);
    ++buffersQueued;
    waveOut->Write(header);
}

void SoundHost::Stop() {
    if (!soundOpen) return;
    waveOut->Reset();
    WaveHeader* headers = Headers();
    for (int32_t i = 0; i < bufferCount; ++i) waveOut->Unprepare(&headers[i]);
    waveOut->Close();
    waveOut.reset();
    waveHeaderBlock.reset();
    if (CleanUpSound) CleanUpSound();
    soundOpen = 0;
    // Clearing both flags lets a later Start open and begin afresh.
    running = false;
}
