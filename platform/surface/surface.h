// A 32-bit memory surface that owns its pixels and exposes them as a Dc.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/surface/dc.h"

class Surface {
public:
    // Zero-filled (black) width x height pixels; Valid() is false when the
    // size is not positive or the memory cannot be had.
    Surface(int32_t width, int32_t height);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    bool Valid() const { return dc_.pixels != nullptr; }
    Dc* GetDc() { return &dc_; }
    uint32_t* Pixels() const { return dc_.pixels; }
    int32_t Width() const { return dc_.width; }
    int32_t Height() const { return dc_.height; }

private:
    std::unique_ptr<uint32_t[]> storage_;
    Dc dc_;
};
