// Where the Scrolling Picture plug-in places its window on a frame, computed
// as the plug-in computes it.
#pragma once

#include <cstdint>

class TEffect;
struct PanoramaSettings;

// True for an effect of the Scrolling Picture plug-in whose settings block
// holds its whole stored layout.
bool IsScrollEffect(const TEffect& effect);

// The window's offset into the picture (columns, or rows when vertical) at
// plug-in time `time` of `duration` on a width x height output.
int64_t ScrollOffsetAt(const PanoramaSettings& settings, int32_t time, int32_t duration,
                       int32_t width, int32_t height);

// The settings of a scroll effect (IsScrollEffect).
const PanoramaSettings& ScrollSettingsOf(const TEffect& effect);
bool ScrollsVertically(const PanoramaSettings& settings);
