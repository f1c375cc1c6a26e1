// The stored settings of the slide wipe fader (16 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

enum SlideWipeMode : int32_t {
    kSlideZoomIn = 0,
    kSlideZoomOut = 1,
    kSlideSqueeze = 2,
    kSlidePush = 3,
};

// The side from which B enters in squeeze and push.
enum SlideWipeDirection : int32_t {
    kFromBottom = 0,
    kFromTop = 1,
    kFromRight = 2,
    kFromLeft = 3,
};

struct SlideWipeSettings {
    int32_t changed;
    int32_t reserved;
    int32_t mode;       // SlideWipeMode; other values draw nothing
    int32_t direction;  // SlideWipeDirection; other values show B at once
};
static_assert(sizeof(SlideWipeSettings) == 16);
static_assert(offsetof(SlideWipeSettings, changed) == 0);
static_assert(offsetof(SlideWipeSettings, reserved) == 4);
static_assert(offsetof(SlideWipeSettings, mode) == 8);
static_assert(offsetof(SlideWipeSettings, direction) == 12);
