/*
 * Feeds ReadJpeg through FuzzReader's guarded stream and result checks.
 */
#include "fuzz/images/fuzz_stream.h"
#include "player/images/jpeg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzReader(ReadJpeg, data, size);
}
