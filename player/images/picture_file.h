// Finding and decoding a picture by name: the current sequence file's
// embedded pictures first, then the disk.
#pragma once

#include <cstdint>

#include "player/images/decoded_image.h"

// Decodes the named picture. Returns 1, -3 when it is neither embedded nor
// openable on disk, or -2 when it does not decode (the reader's own message
// has been shown, if it has one).
int32_t DecodePicture(const char* fileName, DecodedImage* image);
