/*
 * Measures a run's light frame by frame: DisplayFramesOf lists the frames, one TPlayer composes
 * the chosen ones in order, and MeasureLight reduces each composed image to a white share and a
 * mean luminance. Passed effects are released after each measured frame, and every effect is shut
 * down at the end.
 */
#include "player/motion/frame_light.h"

#include "player/motion/display_frames.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"

FrameLight MeasureLight(const uint32_t* pixels, int64_t count) {
    FrameLight light;
    if (!pixels || count <= 0) return light;
    int64_t white = 0;
    double luminance = 0;
    for (int64_t i = 0; i < count; ++i) {
        // Only the three colour bytes count, so a pixel is white whatever its top byte holds.
        const uint32_t p = pixels[i] & 0xFFFFFFu;
        if (p == 0xFFFFFFu) ++white;
        luminance += 0.299 * static_cast<double>((p >> 16) & 0xFF) +
                     0.587 * static_cast<double>((p >> 8) & 0xFF) +
                     0.114 * static_cast<double>(p & 0xFF);
    }
    light.whiteShare = static_cast<double>(white) / static_cast<double>(count);
    light.meanLuminance = luminance / static_cast<double>(count);
    return light;
}

std::vector<FrameLight> MeasureFrameLight(TSequence* sequence, const FrameLightOptions& options) {
    std::vector<FrameLight> lights;
    if (!sequence) return lights;
    const std::vector<DisplayFrame> frames = DisplayFramesOf(*sequence, options.refreshRate);
    TPlayer player;
    // Returns before the sequence is bound when there are no frames or the surfaces cannot be
    // made, so no effect is shut down then.
    if (frames.empty() || !player.CreateSurfaces(options.width, options.height)) return lights;
    player.sequence = sequence;
    const int32_t every = options.every > 0 ? options.every : 1;
    const int64_t pixelCount = int64_t{options.width} * options.height;
    for (size_t i = 0; i < frames.size(); ++i) {
        const DisplayFrame& frame = frames[i];
        // Off-stride frames are skipped but the last never is; with every = 4, frames 0, 4, 8 and
        // so on plus the final one are composed.
        if (frame.index % every != 0 && i + 1 != frames.size()) continue;
        player.RenderAt(frame.position);
        FrameLight light = MeasureLight(player.frame->pixels, pixelCount);
        light.index = frame.index;
        light.milliseconds = frame.milliseconds;
        light.position = frame.position;
        lights.push_back(light);
        sequence->ReleasePassedEffects(frame.position);
    }
    sequence->ShutDownEffects();
    return lights;
}
