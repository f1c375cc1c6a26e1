// The five blend modes, byte by byte over all four bytes of every pixel.
// G is the background byte, L the image byte, a the opacity (0-255):
//   0 mix       a = 255: L                 else (L a + G (255 - a)) >> 8
//   1 add       a = 255: min(255, G + L)   else min(255, G + ((L a) >> 8))
//   2 multiply  a = 255: (G L) >> 8        else (min(255, L + 255 - a) G) >> 8
//   3 subtract  a = 255: max(0, G - L)     else max(0, G - ((L a) >> 8))
//   4 xor       a = 255: G ^ L             else G ^ ((L a) >> 8)
#pragma once

#include <cstddef>
#include <cstdint>

// Blends count bytes; output may be the background. A mode outside 0-4
// writes nothing.
void BlendBytesPlain(const uint8_t* background, const uint8_t* image, uint8_t* output, size_t count,
                     int32_t mode, int32_t opacity);

// The same results, several pixels per step: the kernels' vector level
// (platform/cpu), the plain loop for the rest.
void BlendBytes(const uint8_t* background, const uint8_t* image, uint8_t* output, size_t count,
                int32_t mode, int32_t opacity);

// The vector loops on their own: each blends the whole vectors of count
// bytes (opacity already 0-255) and returns how many bytes it did.
size_t BlendBytesSse2(const uint8_t* background, const uint8_t* image, uint8_t* output,
                      size_t count, int32_t mode, unsigned opacity);
size_t BlendBytesAvx2(const uint8_t* background, const uint8_t* image, uint8_t* output,
                      size_t count, int32_t mode, unsigned opacity);
// The processor runs BlendBytesAvx2.
bool HasAvx2();
