/*
 * Allocates zero-filled pixels for a Surface and points its Dc at them; on any failure the Dc
 * stays empty, so Valid() is false.
 */
#include "platform/surface/surface.h"

#include <new>

Surface::Surface(int32_t width, int32_t height) {
    constexpr int64_t kMaxPixels = int64_t{1} << 28;
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    storage_.reset(new (std::nothrow) uint32_t[count]());
    if (!storage_) return;
    dc_.pixels = storage_.get();
    dc_.width = width;
    dc_.height = height;
}
