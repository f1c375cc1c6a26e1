// Reads from a stream without going past a byte limit (the rest of a file, or
// the length of a picture embedded in a sequence file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class BoundedStream {
public:
    BoundedStream(FILE* stream, int64_t limit)
        : stream_(stream), remaining_(limit < 0 ? 0 : limit) {}

    // Reads exactly size bytes; false (and nothing more to read) when they do
    // not all exist.
    bool Read(void* buffer, size_t size) {
        if (static_cast<uint64_t>(remaining_) < size) {
            remaining_ = 0;
            return false;
        }
        const size_t got = std::fread(buffer, 1, size, stream_);
        remaining_ -= static_cast<int64_t>(got);
        if (got != size) remaining_ = 0;
        return got == size;
    }

    // Up to size bytes; returns how many were read.
    size_t ReadSome(void* buffer, size_t size) {
        if (static_cast<uint64_t>(remaining_) < size) size = static_cast<size_t>(remaining_);
        if (size == 0) return 0;
        const size_t got = std::fread(buffer, 1, size, stream_);
        remaining_ -= static_cast<int64_t>(got);
        if (got != size) remaining_ = 0;
        return got;
    }

    // Skips count bytes; false when they do not exist.
    bool Skip(int64_t count) {
        if (count < 0 || count > remaining_) {
            remaining_ = 0;
            return false;
        }
        if (count == 0) return true;
        if (std::fseek(stream_, static_cast<long>(count), SEEK_CUR) != 0) {
            remaining_ = 0;
            return false;
        }
        remaining_ -= count;
        return true;
    }

    int64_t Remaining() const { return remaining_; }

private:
    FILE* stream_;
    int64_t remaining_;
};
