/*
 * Lists a sequence's display frames: frame k falls at k x 1000 / refreshRate milliseconds, and
 * PlaybackSession::PositionAt turns that time into a position from the sequence's rate and start.
 */
#include "player/motion/display_frames.h"

#include "player/sequence/sequence.h"
#include "player/session/playback_session.h"

std::vector<DisplayFrame> DisplayFramesOf(const TSequence& sequence, int refreshRate) {
    std::vector<DisplayFrame> frames;
    const int32_t start = sequence.StartPosition();
    const int32_t end = sequence.EndPosition();
    if (refreshRate <= 0 || !(start < end)) return frames;
    int32_t position = start;
    for (int32_t k = 0; position < end && k < kMaxDisplayFrames; ++k) {
        // Computed in 64 bits so k x 1000 cannot overflow; at 60 Hz frame 7 is 7000 / 60 = 116 ms.
        const auto milliseconds = static_cast<uint32_t>(int64_t{k} * 1000 / refreshRate);
        position = PlaybackSession::PositionAt(milliseconds, sequence.rate, start);
        frames.push_back({k, milliseconds, position});
    }
    return frames;
}
