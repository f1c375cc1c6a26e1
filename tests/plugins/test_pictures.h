// Pictures for plug-in tests, written as the files a user would give.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/scene/bmp_writer.h"

// Writes a 24-bit BMP of width x height pixels (0x00RRGGBB, rows from the top)
// into the test's temporary folder; returns its path.
inline std::string WriteBmp(const std::string& name, int width, int height,
                            const std::vector<uint32_t>& pixels) {
    const std::string path = testing::TempDir() + name;
    WriteBmpFile(path, width, height,
                 [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; });
    return path;
}
