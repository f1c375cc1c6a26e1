// Where the picture loader looks for embedded pictures before it looks on
// disk: the current sequence file, as its owner registers it.
#pragma once

#include <cstdint>
#include <cstdio>

class PictureSource {
public:
    // A source that goes away stops being the current one.
    virtual ~PictureSource();
    // The named picture: a stream at its first byte and the number of bytes
    // it may read from there. False when the source holds no such picture.
    virtual bool FindPicture(const char* name, FILE** stream, int64_t* length) = 0;
};
