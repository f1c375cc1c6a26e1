/*
 * Feeds ReadBmp through FuzzReader's guarded stream and result checks.
 */
#include "fuzz/images/fuzz_stream.h"
#include "player/images/bmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzReader(ReadBmp, data, size);
}
