// Where the picture loader looks for embedded pictures before it looks on
// disk: the current sequence file, as its owner registers it.
#pragma once

#include <cstdint>
#include <cstdio>

class PictureSource {
public:
    PictureSource();
    // A source that goes away stops being the current one.
    virtual ~PictureSource();
    PictureSource(const PictureSource&) = delete;
    PictureSource& operator=(const PictureSource&) = delete;

    // Tells this source from every other one that ever existed (the picture
    // cache keys embedded pictures by it); changes when its pictures may have.
    uint64_t PictureSourceId() const { return pictureSourceId_; }
    // The named picture: a stream at its first byte and the number of bytes
    // it may read from there. False when the source holds no such picture.
    virtual bool FindPicture(const char* name, FILE** stream, int64_t* length) = 0;

protected:
    // The source now holds other pictures (another file was opened).
    void PicturesChanged();

private:
    uint64_t pictureSourceId_;
};
