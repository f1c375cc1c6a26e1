// The outline filter's loop: for every pixel of all rows but the last, blue =
// min(255, |below - blue| + |green - blue|), green = |below - green|, red =
// min(255, |below - red| + |green - red|), "below" being the same byte of
// the pixel one row down; the output's fourth bytes and last row are kept.
// OutlinesPlain looks the differences up in the plug-in's 64 KB table (entry
// a x 256 + b = |a - b|) and is the oracle of the vector forms.
#pragma once

#include <cstddef>
#include <cstdint>

void OutlinesPlain(const uint32_t* input, uint32_t* output, size_t width, size_t height,
                   const uint8_t* diffTable);

// The same bytes, several pixels per step, without the table.
void OutlinesSse2(const uint32_t* input, uint32_t* output, size_t width, size_t height);
// Only where OutlinesHasAvx2() holds.
void OutlinesAvx2(const uint32_t* input, uint32_t* output, size_t width, size_t height);
bool OutlinesHasAvx2();

// The form of the kernels' vector level (the table serves the plain one).
void Outlines(const uint32_t* input, uint32_t* output, size_t width, size_t height,
              const uint8_t* diffTable);
