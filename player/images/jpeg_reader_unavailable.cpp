// Builds without libjpeg (the WebAssembly player): a JPEG picture is not
// decoded.
#include "jpeg_reader.h"

bool ReadJpeg(FILE*, int64_t, DecodedImage* image) {
    image->Reset();
    return false;
}
