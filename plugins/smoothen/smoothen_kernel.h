// The 2 x 2 average: every output pixel of all rows but the last is the
// byte-wise floor((a + b + c + d) / 4) of the pixel, its right neighbour, the
// pixel below and the one below-right, neighbours taken by linear index (the
// last pixel of a row pairs with the first of the next). The below-right
// neighbour of the last written pixel lies past the image; the last input
// pixel stands in for it. The last output row is not written.
#pragma once

#include <cstddef>
#include <cstdint>

void SmoothenPlain(const uint32_t* input, uint32_t* output, size_t width, size_t height);

// The same bytes, several pixels per step.
void SmoothenSse2(const uint32_t* input, uint32_t* output, size_t width, size_t height);
// Only where SmoothenHasAvx2() holds.
void SmoothenAvx2(const uint32_t* input, uint32_t* output, size_t width, size_t height);
bool SmoothenHasAvx2();

// The form of the kernels' vector level (platform/cpu).
void Smoothen(const uint32_t* input, uint32_t* output, size_t width, size_t height);
