// BMP pictures: Windows info header (40, 108 or 124 bytes), 24 bits, or 8 bits
// uncompressed or RLE8 with a palette.
#pragma once

#include <cstdint>
#include <cstdio>

#include "player/images/decoded_image.h"

// Reads a BMP from the stream's current position, at most limit bytes. On
// failure image is empty and the reason has been shown (nothing is shown
// when the bytes do not start with "BM"). The stream stays open.
bool ReadBmp(FILE* stream, int64_t limit, DecodedImage* image);
