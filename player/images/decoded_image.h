// A decoded picture: width x height pixels 0x00RRGGBB (bytes blue, green,
// red, unused), rows from the top without gaps. The readers allocate it; the
// loader frees it by letting it go out of scope.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

// Largest width or height a reader accepts.
inline constexpr int32_t kMaxPictureSide = 16384;

class DecodedImage {
public:
    // Zero-filled width x height pixels; false for sizes out of range or when
    // memory runs out. Pages stay untouched until written.
    bool Allocate(int32_t newWidth, int32_t newHeight) {
        pixels_.reset();
        width = height = 0;
        if (newWidth < 1 || newHeight < 1 || newWidth > kMaxPictureSide ||
            newHeight > kMaxPictureSide)
            return false;
        const size_t count = static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight);
        pixels_.reset(static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))));
        if (!pixels_) return false;
        width = newWidth;
        height = newHeight;
        return true;
    }
    void Reset() {
        pixels_.reset();
        width = height = 0;
    }

    bool Empty() const { return !pixels_; }
    uint32_t* Pixels() { return pixels_.get(); }
    const uint32_t* Pixels() const { return pixels_.get(); }
    uint32_t* Row(int32_t y) { return pixels_.get() + static_cast<size_t>(y) * width; }
    const uint32_t* Row(int32_t y) const { return pixels_.get() + static_cast<size_t>(y) * width; }
    uint32_t At(int32_t x, int32_t y) const { return Row(y)[x]; }

    int32_t width = 0;
    int32_t height = 0;

private:
    struct Free {
        void operator()(uint32_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint32_t[], Free> pixels_;
};
