// The player's side of the music: the library bound by name, and a ring of
// wave buffers refilled once per frame.
#include <cstring>
#include <string>

#include "platform/dynlib/dynlib.h"
#include "platform/ui/message_box.h"
#include "platform/wave/wave_out.h"
#include "player/shell/main_form.h"

namespace {

WaveHeader* Headers(uint8_t* block) {
    return reinterpret_cast<WaveHeader*>(block);
}

}  // namespace

// Each export is looked up only after the one before it is found, and the first missing piece is
// named. Each return after exitProcess keeps a replaced exitProcess from going on with a null
// pointer.
void TForm1::LoadSoundLibrary() {
    soundLibrary = LoadLibraryFile(soundLibraryName);
    if (!soundLibrary) {
        ShowNotice("Could not load MP3 Playback DLL (" + soundLibraryName + ").");
        exitProcess(0);
        return;
    }
    InitMpegPlayer =
        reinterpret_cast<InitMpegPlayerProc>(FindExport(soundLibrary, "InitMpegPlayer"));
    if (!InitMpegPlayer) {
        ShowNotice("Function InitMpegPlayer() not found!");
        exitProcess(0);
        return;
    }
    WriteSound = reinterpret_cast<WriteSoundProc>(FindExport(soundLibrary, "WriteSound"));
    if (!WriteSound) {
        ShowNotice("Function WriteSound() not found!");
        exitProcess(0);
        return;
    }
    CleanUpSound = reinterpret_cast<CleanUpSoundProc>(FindExport(soundLibrary, "CleanUpSound"));
    if (!CleanUpSound) {
        ShowNotice("Function CleanUpSound() not found!");
        exitProcess(0);
        return;
    }
}

void TForm1::WaveOutDone(void*, uint32_t message, void* instance, uintptr_t, uintptr_t) {
    auto* form = static_cast<TForm1*>(instance);
    // Runs on the device's thread. Each finished buffer frees one ring slot, but only while sound
    // is open.
    if (message == WOM_DONE && form->soundOpen) --form->buffersQueued;
}

void TForm1::StartSound(const char* fileName, int32_t outputRate, void* callbackInstance,
                        int32_t stereo) {
    // A second start while sound is open does nothing.
    if (soundOpen) return;
    if (InitMpegPlayer && !InitMpegPlayer(fileName ? fileName : "", outputRate))
        ShowNotice("InitMpegPlayer failed");
    WaveFormat format;
    // PCM, tag 1. At 44,100 Hz stereo this gives 2 channels of 2 bytes each, so blockAlign is 4
    // and the rate is 176,400 bytes per second.
    format.formatTag = 1;
    format.channels = stereo == 1 ? 2 : 1;
    format.samplesPerSec = static_cast<uint32_t>(outputRate);
    format.avgBytesPerSec = static_cast<uint32_t>(outputRate) * format.channels * 2;
    format.blockAlign = static_cast<uint16_t>(format.channels * 2);
    format.bitsPerSample = 16;
    waveOut = createWaveOut ? createWaveOut() : nullptr;
    if (!waveOut || !waveOut->Open(0, format, WaveOutDone, callbackInstance)) {
        waveOut.reset();
        ShowNotice("Could not open waveOut 44khz, 16bit. Get a better soundcard, get a life!");
        playing = 0;
        return;
    }
    // The device stays paused while the ring is prepared, so nothing plays before the Restart
    // below.
    waveOut->Pause();
    const size_t headerBytes = sizeof(WaveHeader) * static_cast<size_t>(bufferCount);
    // One zeroed block holds bufferCount headers followed by bufferCount buffers of bufferSize
    // bytes each. Each header's data points into the second part.
    waveHeaderBlock.reset(
        new uint8_t[headerBytes + static_cast<size_t>(bufferCount) * bufferSize]());
    WaveHeader* headers = Headers(waveHeaderBlock.get());
    char* buffers = reinterpret_cast<char*>(waveHeaderBlock.get() + headerBytes);
    for (int32_t i = 0; i < bufferCount; ++i) {
        new (&headers[i]) WaveHeader();
        headers[i].data = buffers + static_cast<size_t>(i) * bufferSize;
        headers[i].bufferLength = static_cast<uint32_t>(bufferSize);
        waveOut->Prepare(&headers[i]);
    }
    nextBufferIndex = 0;
    buffersQueued = 0;
    soundOpen = 1;
    waveOut->Restart();
    for (int32_t i = 0; i < bufferCount; ++i) FeedSound();
}

void TForm1::FeedSound() {
    if (!soundOpen || buffersQueued >= bufferCount) return;
    // The index is advanced before use. With 64 slots the first 64 feeds fill slots 1 to 63, then
    // slot 0.
    ++nextBufferIndex;
    const int32_t slot = nextBufferIndex % bufferCount;
    WaveHeader* header = &Headers(waveHeaderBlock.get())[slot];
    if (WriteSound) WriteSound(header->data, bufferSize, 1);
    ++buffersQueued;
    waveOut->Write(header);
}

void TForm1::StopSound() {
    if (!soundOpen) return;
    // Reset hands back the queued buffers before they are unprepared and their block is freed.
    waveOut->Reset();
    WaveHeader* headers = Headers(waveHeaderBlock.get());
    for (int32_t i = 0; i < bufferCount; ++i) waveOut->Unprepare(&headers[i]);
    waveOut->Close();
    waveOut.reset();
    waveHeaderBlock.reset();
    if (CleanUpSound) CleanUpSound();
    soundOpen = 0;
}
