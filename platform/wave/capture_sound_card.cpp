/*
 * Stands in for a sound card during a capture. Devices forward most calls to the card, which
 * queues written buffers from head_ to tail_. PlayUntil, driven by the virtual clock, copies
 * queued bytes into the track, pads with silence and completes each used-up buffer through the
 * open device's callback. Only the device recorded in open_ may pause, write, reset or read the
 * position, and any other device stays inert until that one closes.
 */
#include "platform/wave/capture_sound_card.h"

#include <algorithm>
#include <cstring>

class CaptureSoundCard::Device : public WaveOutDevice {
public:
    explicit Device(CaptureSoundCard* card) : card_(card) {}
    // Releases the card only if this device still holds it, because Close ignores any other
    // device.
    ~Device() override { card_->Close(this); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    bool Open(int, const WaveFormat& format, WaveOutCallback callback, void* instance) override {
        return card_->Open(this, format, callback, instance);
    }
    void Pause() override {
        if (Holds()) card_->playing_ = false;
    }
    bool Prepare(WaveHeader* header) override {
        if (!header) return false;
        header->flags |= WHDR_PREPARED;
        return true;
    }
    void Restart() override {
        if (Holds()) card_->playing_ = true;
    }
    bool Write(WaveHeader* header) override { return Holds() && card_->Write(header); }
    void Reset() override {
        if (Holds()) card_->ReturnAll();
    }
    bool Unprepare(WaveHeader* header) override {
        if (!header || (header->flags & WHDR_INQUEUE)) return false;
        header->flags &= ~static_cast<uint32_t>(WHDR_PREPARED);
        return true;
    }
    void Close() override { card_->Close(this); }
    // Exact: what the track took is what is heard.
    bool GetPosition(WavePosition* position) override {
        if (!Holds() || !position) return false;
        // Bytes become frames: with 2 channels, 4000 bytes taken gives 1000 frames.
        position->consumed = card_->musicBytes_ / (static_cast<uint64_t>(card_->channels_) * 2);
        position->held = 0;
        return true;
    }

private:
    bool Holds() const { return card_->open_ == this; }

    CaptureSoundCard* card_;
};

CaptureSoundCard::CaptureSoundCard(uint32_t sampleRate, uint16_t channels, Track track)
    : sampleRate_(sampleRate), channels_(channels), track_(std::move(track)) {}

CaptureSoundCard::~CaptureSoundCard() {
    ReturnAll();
}

std::unique_ptr<WaveOutDevice> CaptureSoundCard::CreateDevice() {
    return std::make_unique<Device>(this);
}

bool CaptureSoundCard::Open(Device* device, const WaveFormat& format, WaveOutCallback callback,
                            void* instance) {
    // Only one device may hold the card at a time, and only with 16-bit PCM that exactly matches
    // the card's rate and channel count; with 2 channels, blockAlign must be 4.
    if (open_ || format.formatTag != 1 || format.bitsPerSample != 16 ||
        format.channels != channels_ || format.samplesPerSec != sampleRate_ ||
        format.blockAlign != channels_ * 2)
        return false;
    open_ = device;
    playing_ = true;  // a device plays from its opening until paused
    // Position counts from this open, so each opening starts at frame 0.
    musicBytes_ = 0;
    callback_ = callback;
    instance_ = instance;
    return true;
}

bool CaptureSoundCard::Write(WaveHeader* header) {
    // A buffer already queued would corrupt the queue's links.
    if (!header || !(header->flags & WHDR_PREPARED) || (header->flags & WHDR_INQUEUE)) return false;
    if (!header->data && header->bufferLength != 0) return false;
    header->flags = (header->flags & ~static_cast<uint32_t>(WHDR_DONE)) | WHDR_INQUEUE;
    header->next = nullptr;
    if (tail_) {
        tail_->next = header;
    } else {
        head_ = header;
        headOffset_ = 0;
    }
    tail_ = header;
    if (onWrite) onWrite();
    return true;
}

void CaptureSoundCard::Complete(WaveHeader* header) {
    header->next = nullptr;
    header->flags = (header->flags & ~static_cast<uint32_t>(WHDR_INQUEUE)) | WHDR_DONE;
    if (callback_) callback_(open_, WOM_DONE, instance_, reinterpret_cast<uintptr_t>(header), 0);
}

void CaptureSoundCard::ReturnAll() {
    WaveHeader* queued = head_;
    // The queue is emptied before any callback runs, so a callback sees an empty card.
    head_ = tail_ = nullptr;
    headOffset_ = 0;
    while (queued) {
        WaveHeader* next = queued->next;
        Complete(queued);
        queued = next;
    }
}

void CaptureSoundCard::Close(Device* device) {
    if (open_ != device) return;
    ReturnAll();
    open_ = nullptr;
    playing_ = false;
    callback_ = nullptr;
    instance_ = nullptr;
}

bool CaptureSoundCard::PlayUntil(uint64_t time) {
    // A time at or before what has already played adds nothing and only reports the track's state.
    if (time <= played_) return !trackFailed_;
    const size_t frameBytes = static_cast<size_t>(channels_) * 2;
    // Example: with 2 channels, advancing from frame 1000 to 1100 asks for 400 bytes.
    size_t bytes = static_cast<size_t>(time - played_) * frameBytes;
    played_ = time;
    chunk_.clear();
    while (bytes > 0) {
        if (!open_ || !playing_ || !head_) {
            chunk_.insert(chunk_.end(), bytes, 0);  // silence
            break;
        }
        WaveHeader* header = head_;
        const size_t n = std::min<size_t>(header->bufferLength - headOffset_, bytes);
        chunk_.insert(chunk_.end(), header->data + headOffset_, header->data + headOffset_ + n);
        headOffset_ += n;
        musicBytes_ += n;
        bytes -= n;
        // If the head is left part-played, the span is full, because n then equalled what was left
        // to fill. A zero-length buffer is completed at once.
        if (headOffset_ < header->bufferLength) break;
        head_ = header->next;
        if (!head_) tail_ = nullptr;
        headOffset_ = 0;
        Complete(header);
    }
    // Once the track has refused, sound is still taken from the buffers and played_ still
    // advances, but nothing more is passed on.
    if (trackFailed_ || !track_) return !trackFailed_;
    // Whole sample frames: what played is always a whole number of them.
    samples_.resize(chunk_.size() / 2);
    std::memcpy(samples_.data(), chunk_.data(), samples_.size() * 2);
    // Example: 400 bytes become 200 samples, which are passed as 100 frames with 2 channels.
    if (!track_(samples_.data(), samples_.size() / channels_)) trackFailed_ = true;
    return !trackFailed_;
}
