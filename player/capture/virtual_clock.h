// The capture run's clock: frame n of the capture stands at n x 1000 / fps
// milliseconds, whatever the wall clock says.
#pragma once

#include <cstdint>

class VirtualClock {
public:
    explicit VirtualClock(int framesPerSecond) : framesPerSecond_(framesPerSecond) {}

    // The millisecond counter as the playback loop reads it (wrapping).
    uint32_t Milliseconds() const {
        return static_cast<uint32_t>(frame_ * 1000 / framesPerSecond_);
    }
    // The same moment in sample frames at sampleRate.
    uint64_t SampleTime(int sampleRate) const {
        return static_cast<uint64_t>(frame_) * static_cast<uint64_t>(sampleRate) /
               static_cast<uint64_t>(framesPerSecond_);
    }
    int64_t Frame() const { return frame_; }
    int FramesPerSecond() const { return framesPerSecond_; }
    // On to the next frame.
    void Advance() { ++frame_; }

private:
    int framesPerSecond_;
    int64_t frame_ = 0;
};
