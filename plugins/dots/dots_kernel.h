// One frame of the dots filter on buffers that init made: cell sums of the
// input's colour bytes, dot stamps added onto the canvas with saturation, the
// canvas coloured through the palette. DotsPlain is the plain form and the
// oracle of the vector ones, which compute the palette's entries instead of
// looking them up.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes the canvas holds past its last row, so that a stamp row read and
// added 16 bytes at a time never leaves it.
constexpr size_t kDotsCanvasSlack = 64;

// A dot stamp: size x size coverage bytes (0 none, 255 full), rows stride
// bytes apart (size rounded up to 16), the bytes past size in a row zero.
struct DotStamp {
    int32_t size = 0;
    int32_t stride = 0;
    const uint8_t* coverage = nullptr;
};

// The row stride of a stamp of this size.
constexpr int32_t DotStampStride(int32_t size) {
    return (size + 15) & ~15;
}

struct DotsFrame {
    const uint32_t* input;  // width x height pixels
    uint32_t* output;       // width x height pixels
    int64_t width, height;
    int64_t cell;             // side of a cell, 1 to 32
    int64_t bias;             // added to every colour byte of every cell
    int64_t largest;          // the largest stamp a cell may pick
    uint32_t low, high;       // the colours the palette runs between
    const uint32_t* palette;  // 256 pixels, DotsPalette(low, high)
    int64_t* sums;            // (height / cell + 1) x (width / cell + 1)
    uint32_t* columns;        // width sums, one per column of a cell row
    uint8_t* canvas;          // (width + 2 cell) x (height + 2 cell) + kDotsCanvasSlack
    const DotStamp* stamps;   // largest + 1 stamps
};

// The gradient from low to high (0x00RRGGBB, the top byte ignored): channel
// k of entry i is trunc(a + d i K) with a = low's channel, d = high's minus
// low's and K the double nearest 1/255 (just below it), taken in extended
// precision; that is a + floor(d i / 255), one lower where d > 0 and d i is a
// positive multiple of 255.
void DotsPalette(uint32_t low, uint32_t high, uint32_t* palette);

void DotsPlain(const DotsFrame& frame);
// The same bytes, several pixels per step.
void DotsSse2(const DotsFrame& frame);
// Only where DotsHasAvx2() holds.
void DotsAvx2(const DotsFrame& frame);
bool DotsHasAvx2();
// The form of the kernels' vector level (platform/cpu).
void Dots(const DotsFrame& frame);
