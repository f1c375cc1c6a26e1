// The stored settings of the 2 x 2 blur (32 bytes, neither read nor written).
#pragma once

#include <cstddef>
#include <cstdint>

struct SmoothenSettings {
    int32_t changed;
    int32_t reserved;
    uint8_t unused[24];
};
static_assert(sizeof(SmoothenSettings) == 32);
static_assert(offsetof(SmoothenSettings, changed) == 0);
static_assert(offsetof(SmoothenSettings, reserved) == 4);
static_assert(offsetof(SmoothenSettings, unused) == 8);
