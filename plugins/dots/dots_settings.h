// The stored settings of the halftone dots filter (548 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kDotsMaxCellSize = 32;
constexpr int kDotsStampSlots = 128;

struct DotsSettings {
    int32_t changed;
    int32_t reserved;
    int32_t lowColor;   // pixel 0x00RRGGBB of an empty canvas
    int32_t highColor;  // pixel of a full canvas
    int32_t cellSize;   // side of a cell, 1 to 32
    int32_t bias;       // added to every byte sum of a cell's pixels
    uint32_t palette;   // handle: 256 pixels
    uint32_t cellSums;  // handle: (height / c + 1) x (width / c + 1) sums, column sums
    uint32_t canvas;    // handle: (width + 2c) x (height + 2c) bytes
    uint32_t stamps[kDotsStampSlots];  // handles: int32 side, int32 row stride, coverage rows
};
static_assert(sizeof(DotsSettings) == 548);
static_assert(offsetof(DotsSettings, changed) == 0);
static_assert(offsetof(DotsSettings, reserved) == 4);
static_assert(offsetof(DotsSettings, lowColor) == 8);
static_assert(offsetof(DotsSettings, highColor) == 12);
static_assert(offsetof(DotsSettings, cellSize) == 16);
static_assert(offsetof(DotsSettings, bias) == 20);
static_assert(offsetof(DotsSettings, palette) == 24);
static_assert(offsetof(DotsSettings, cellSums) == 28);
static_assert(offsetof(DotsSettings, canvas) == 32);
static_assert(offsetof(DotsSettings, stamps) == 36);
