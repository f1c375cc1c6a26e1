// PNG files through libpng: 32-bit pixels (0x00RRGGBB) as RGB, packed RGB
// bytes, or one grey byte per pixel.
#pragma once

#include <cstdint>
#include <string>

// Each returns false and sets error when the file cannot be written.
bool WritePngRgb(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height,
                 std::string* error);
// Three bytes a pixel, red first, rows one after another.
bool WritePngRgbBytes(const std::string& path, const uint8_t* rgb, int32_t width, int32_t height,
                      std::string* error);
bool WritePngGrey(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                  std::string* error);
