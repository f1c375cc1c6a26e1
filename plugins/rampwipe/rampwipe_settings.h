// The stored settings of the ramp wipe fader (272 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

struct RampWipeSettings {
    int32_t changed;
    int32_t reserved;
    char pictureFile[256];  // the grey-level map picture; empty: noise
    int32_t reverse;        // non-zero: the wipe runs from B to A
    uint32_t levels;        // handle of the map, width x height grey bytes
};
static_assert(sizeof(RampWipeSettings) == 272);
static_assert(offsetof(RampWipeSettings, changed) == 0);
static_assert(offsetof(RampWipeSettings, reserved) == 4);
static_assert(offsetof(RampWipeSettings, pictureFile) == 8);
static_assert(offsetof(RampWipeSettings, reverse) == 264);
static_assert(offsetof(RampWipeSettings, levels) == 268);
