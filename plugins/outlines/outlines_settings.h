// The stored settings of the outline filter (12 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

struct OutlinesSettings {
    int32_t changed;
    int32_t reserved;
    uint32_t diffTable;  // handle of 65536 bytes, entry a x 256 + b = |a - b|
};
static_assert(sizeof(OutlinesSettings) == 12);
static_assert(offsetof(OutlinesSettings, changed) == 0);
static_assert(offsetof(OutlinesSettings, reserved) == 4);
static_assert(offsetof(OutlinesSettings, diffTable) == 8);

constexpr size_t kOutlinesTableSize = 256 * 256;
