// The page's canvas as the display: frames of 0x00RRGGBB pixels drawn at
// their own size; the page scales the canvas.
#pragma once

#include <cstdint>

// Draws width x height pixels (rows from the top) onto the canvas the page
// gave the module (Module.cwCanvas); nothing without one.
void PresentToCanvas(const uint32_t* pixels, int32_t width, int32_t height);
