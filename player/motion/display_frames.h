// The frames a display of a given refresh rate shows of a sequence: frame k
// at floor(k x 1000 / rate) milliseconds on the run's clock, at the position
// the run's loop computes for it.
#pragma once

#include <cstdint>
#include <vector>

class TSequence;

struct DisplayFrame {
    int32_t index = 0;
    uint32_t milliseconds = 0;
    int32_t position = 0;
};

// Most frames listed (over four hours at 60 Hz); a sequence whose rate never
// reaches its end stops there.
constexpr int32_t kMaxDisplayFrames = 1 << 20;

// Every frame the run shows, from the start position up to and including the
// first frame at or past the end position; none for an empty sequence or one
// whose start is not before its end.
std::vector<DisplayFrame> DisplayFramesOf(const TSequence& sequence, int refreshRate = 60);
