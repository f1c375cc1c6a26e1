// JPEG pictures through libjpeg (version 62 interface), three colour
// components only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "player/images/decoded_image.h"

// Reads a JPEG from the stream's current position, at most limit bytes. On
// failure image is empty. The stream stays open.
bool ReadJpeg(FILE* stream, int64_t limit, DecodedImage* image);
