/*
 * Plays queued PCM buffers on an SDL audio device. The application thread links buffers onto head_
 * and tail_ under SDL's device lock. SDL's audio thread calls AudioCallback, whose Fill copies
 * from the head, advances headOffset_, completes used-up buffers and pads the stream with the
 * device's silence value. Reset and Close detach the queue and complete what was left on the
 * calling thread. GetPosition turns the bytes Fill took, and the time of the last fill, into a
 * heard position.
 */
#include "platform/wave/sdl_wave_out.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace {

// About 20 ms of frames per callback, a power of two.
uint16_t CallbackFrames(uint32_t rate) {
    // Doubles from 256 while a buffer would last over 20 ms, up to 8192. At 44100 Hz, 512 x 50 is
    // below 44100 but 1024 x 50 is not, so the result is 1024 frames; at 8000 Hz it stays at 256.
    uint32_t frames = 256;
    while (frames < 8192 && frames * 50 < rate) frames *= 2;
    return static_cast<uint16_t>(frames);
}

bool ValidFormat(const WaveFormat& f) {
    // blockAlign must equal one frame's bytes: 2 channels of 16 bits gives 4.
    return f.formatTag == 1 && (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.channels >= 1 &&
           f.channels <= 8 && f.samplesPerSec >= 1000 && f.samplesPerSec <= 384000 &&
           f.blockAlign == f.channels * f.bitsPerSample / 8;
}

constexpr int kWaveMapper = -1;  // the system's default device

int64_t SteadyNanoseconds() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SdlWaveOut::~SdlWaveOut() {
    Close();
}

bool SdlWaveOut::Open(int deviceId, const WaveFormat& format, WaveOutCallback callback,
                      void* instance) {
    if (device_ != 0 || !ValidFormat(format)) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;

    // Device 0 is the first listed device; drivers that list none (dummy,
    // disk) still open their default device.
    std::string name;
    const int count = SDL_GetNumAudioDevices(0);
    bool byName = false;
    // When devices are listed, deviceId must index one of them and that device is opened by name.
    // When none are listed, only 0 is accepted. Both 0 and kWaveMapper then open the default
    // device through a null name.
    if (deviceId != kWaveMapper && count > 0) {
        const char* listed =
            deviceId >= 0 && deviceId < count ? SDL_GetAudioDeviceName(deviceId, 0) : nullptr;
        if (listed == nullptr) {
            // Each failure after SDL_InitSubSystem undoes it, which keeps the subsystem's init
            // count balanced.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        name = listed;
        byName = true;
    } else if (deviceId != kWaveMapper && deviceId != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }

    callback_ = callback;
    instance_ = instance;
    head_ = tail_ = nullptr;
    headOffset_ = 0;
    consumedBytes_ = 0;
    // -1 marks that no callback has run yet, so GetPosition reports nothing held.
    lastFillNs_ = -1;
    frameBytes_ = format.blockAlign;
    rate_ = format.samplesPerSec;

    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.samplesPerSec);
    want.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = CallbackFrames(format.samplesPerSec);
    want.callback = &SdlWaveOut::AudioCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    device_ = SDL_OpenAudioDevice(byName ? name.c_str() : nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        callback_ = nullptr;
        instance_ = nullptr;
        return false;
    }
    audioUp_ = true;
    silence_ = have.silence;
    // The buffer size SDL actually chose drives GetPosition's estimate.
    callbackFrames_ = have.samples;
    paused_ = true;  // SDL opens devices paused
    return true;
}

void SdlWaveOut::Pause() {
    if (device_ == 0) return;
    SDL_PauseAudioDevice(device_, 1);
    paused_ = true;
}

void SdlWaveOut::Restart() {
    if (device_ == 0) return;
    SDL_PauseAudioDevice(device_, 0);
    paused_ = false;
}

bool SdlWaveOut::Prepare(WaveHeader* header) {
    if (header == nullptr) return false;
    header->flags |= WHDR_PREPARED;
    return true;
}

bool SdlWaveOut::Unprepare(WaveHeader* header) {
    if (header == nullptr || (header->flags & WHDR_INQUEUE) != 0) return false;
    header->flags &= ~static_cast<uint32_t>(WHDR_PREPARED);
    return true;
}

bool SdlWaveOut::Write(WaveHeader* header) {
    if (device_ == 0 || header == nullptr) return false;
    // A buffer already queued would corrupt the queue's links.
    if ((header->flags & WHDR_PREPARED) == 0 || (header->flags & WHDR_INQUEUE) != 0) return false;
    if (header->data == nullptr && header->bufferLength != 0) return false;
    header->flags = (header->flags & ~static_cast<uint32_t>(WHDR_DONE)) | WHDR_INQUEUE;
    header->next = nullptr;
    // The lock keeps Fill from walking the list while it is being relinked.
    SDL_LockAudioDevice(device_);
    if (tail_ != nullptr) {
        tail_->next = header;
    } else {
        head_ = header;
        headOffset_ = 0;
    }
    tail_ = header;
    SDL_UnlockAudioDevice(device_);
    return true;
}

void SdlWaveOut::Reset() {
    if (device_ == 0) return;
    // The device stays paused while the queue is detached and completed, and plays again only if
    // it was playing before.
    SDL_PauseAudioDevice(device_, 1);
    SDL_LockAudioDevice(device_);
    WaveHeader* queued = head_;
    head_ = tail_ = nullptr;
    headOffset_ = 0;
    SDL_UnlockAudioDevice(device_);
    // Outside the lock: the callback may take locks of its own.
    while (queued != nullptr) {
        WaveHeader* next = queued->next;
        Complete(queued);
        queued = next;
    }
    if (!paused_) SDL_PauseAudioDevice(device_, 0);
}

void SdlWaveOut::Close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // the audio thread has ended on return
        device_ = 0;
        // With the audio thread gone, the queue is read without the lock. Buffers still queued are
        // reported before callback_ is cleared.
        WaveHeader* queued = head_;
        head_ = tail_ = nullptr;
        headOffset_ = 0;
        while (queued != nullptr) {
            WaveHeader* next = queued->next;
            Complete(queued);
            queued = next;
        }
    }
    if (audioUp_) {
        // Matches the single SDL_InitSubSystem of a successful Open.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioUp_ = false;
    }
    callback_ = nullptr;
    instance_ = nullptr;
}

bool SdlWaveOut::GetPosition(WavePosition* position) {
    if (device_ == 0 || position == nullptr) return false;
    SDL_LockAudioDevice(device_);
    // Bytes become frames: 4096 bytes at a blockAlign of 4 are 1024 frames.
    const uint64_t consumed = consumedBytes_ / frameBytes_;
    const int64_t lastFill = lastFillNs_;
    SDL_UnlockAudioDevice(device_);
    position->consumed = consumed;
    position->held = 0;
    if (lastFill >= 0) {
        const double since =
            static_cast<double>(std::max<int64_t>(0, SteadyNanoseconds() - lastFill)) * 1e-9;
        const double chunk = callbackFrames_;
        // Example: with 1024-frame callbacks at 44100 Hz, 10 ms after a fill gives 2048 - 441 =
        // 1607 frames held. From about 23 ms on, the estimate bottoms out at 1024.
        const double held = std::clamp(2 * chunk - since * rate_, chunk, 2 * chunk);
        position->held = static_cast<uint64_t>(held);
    }
    return true;
}

void SdlWaveOut::AudioCallback(void* self, uint8_t* stream, int length) {
    // A negative length is treated as zero.
    static_cast<SdlWaveOut*>(self)->Fill(stream, length > 0 ? static_cast<size_t>(length) : 0);
}

// Audio thread, SDL device lock held.
void SdlWaveOut::Fill(uint8_t* stream, size_t length) {
    size_t pos = 0;
    while (head_ != nullptr) {
        WaveHeader* header = head_;
        // n is whichever is less: what the head has left, or what the stream still has room for.
        const size_t n = std::min<size_t>(header->bufferLength - headOffset_, length - pos);
        if (n != 0) std::memcpy(stream + pos, header->data + headOffset_, n);
        pos += n;
        headOffset_ += n;
        if (headOffset_ < header->bufferLength) break;  // the stream is full
        head_ = header->next;
        if (head_ == nullptr) tail_ = nullptr;
        headOffset_ = 0;
        Complete(header);
    }
    if (pos < length) std::memset(stream + pos, silence_, length - pos);
    // Only buffer bytes count towards consumedBytes_; the silence padding does not.
    consumedBytes_ += pos;
    lastFillNs_ = SteadyNanoseconds();
}

// The header leaves the device here: nothing touches it after the callback.
void SdlWaveOut::Complete(WaveHeader* header) {
    header->next = nullptr;
    header->flags = (header->flags & ~static_cast<uint32_t>(WHDR_INQUEUE)) | WHDR_DONE;
    if (callback_ != nullptr) {
        callback_(this, WOM_DONE, instance_, reinterpret_cast<uintptr_t>(header), 0);
    }
}
