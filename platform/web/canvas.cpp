/*
 * Converts a frame of 0x00RRGGBB pixels to RGBA bytes and hands them to the page's script. The
 * script resizes the canvas to the frame when needed and draws the bytes straight from the
 * module's heap.
 */
#include "platform/web/canvas.h"

#include <emscripten.h>

#include <cstddef>
#include <vector>

// clang-format off
EM_JS(void, CwCanvasPut, (const uint8_t* rgba, int32_t width, int32_t height), {
    var canvas = Module.cwCanvas;
    if (!canvas) return;
    if (canvas.width != width) canvas.width = width;
    if (canvas.height != height) canvas.height = height;
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    canvas.getContext("2d").putImageData(new ImageData(bytes, width, height), 0, 0);
});
// clang-format on

void PresentToCanvas(const uint32_t* pixels, int32_t width, int32_t height) {
    if (!pixels || width <= 0 || height <= 0) return;
    // Kept between calls so each frame reuses the same buffer.
    static std::vector<uint8_t> rgba;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    rgba.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        // Example: 0x00336699 becomes the bytes 0x33, 0x66, 0x99 and an opaque 255.
        rgba[i * 4 + 0] = static_cast<uint8_t>(p >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(p);
        rgba[i * 4 + 3] = 255;
    }
    CwCanvasPut(rgba.data(), width, height);
}
