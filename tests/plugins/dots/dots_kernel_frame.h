// One frame of the dots kernel with everything it needs: random pixels, a
// random palette and random stamps of the plug-in's sizes (padded as the
// plug-in pads them). For the kernel's tests and benchmark.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "plugins/dots/dots_kernel.h"

// Owns every buffer the frame points into; frame is filled last, after all the vectors have their
// final sizes.
struct DotsKernelFrame {
    // Colours low and high for the palette (any top byte).
    DotsKernelFrame(int64_t w, int64_t h, int64_t c, int64_t bias, uint32_t low, uint32_t high,
                    std::mt19937& random)
        : input(static_cast<size_t>(w * h)),
          palette(256),
          sums(static_cast<size_t>((w / c + 1) * (h / c + 1))),
          columns(static_cast<size_t>(w)),
          canvas(static_cast<size_t>((w + 2 * c) * (h + 2 * c)) + kDotsCanvasSlack),
          stamps(static_cast<size_t>(std::min<int64_t>(4 * c, 128))) {
        // Full 32-bit draws, so the fourth byte is random too.
        for (uint32_t& v : input) v = static_cast<uint32_t>(random());
        DotsPalette(low, high, palette.data());
        for (size_t k = 0; k < stamps.size(); ++k) {
            // Side k * 0.4, rounded to nearest by adding 0.5 and truncating: k = 12 gives 4.8 +
            // 0.5, kept as 5; k = 20 gives 8.
            const auto size = static_cast<int32_t>(static_cast<float>(k * 0.4) + 0.5f);
            const int32_t stride = DotStampStride(size);
            // Zero-filled, so the padding past size in each row stays 0.
            coverage.emplace_back(static_cast<size_t>(size * stride), uint8_t{0});
            // Two draws in three give a random byte; the rest give full coverage, 255.
            for (int32_t y = 0; y < size; ++y)
                for (int32_t x = 0; x < size; ++x)
                    coverage.back()[static_cast<size_t>(y * stride + x)] =
                        static_cast<uint8_t>(random() % 3 ? random() : 255);
            // The pointer into the inner vector stays valid as coverage grows, since moving an
            // inner vector keeps its buffer.
            stamps[k] = {size, stride, coverage.back().data()};
        }
        // output stays null until Run; the last stamp index given is stamps.size() - 1.
        frame = {input.data(),
                 nullptr,
                 w,
                 h,
                 c,
                 bias,
                 static_cast<int64_t>(stamps.size()) - 1,
                 low,
                 high,
                 palette.data(),
                 sums.data(),
                 columns.data(),
                 canvas.data(),
                 stamps.data()};
    }
    // Every run starts from the same canvas bytes and an output of 0xDEADBEEF, so two kernels'
    // results compare byte for byte and unwritten pixels show.
    std::vector<uint32_t> Run(void (*kernel)(const DotsFrame&)) {
        std::vector<uint32_t> output(input.size(), 0xDEADBEEF);
        std::fill(canvas.begin(), canvas.end(), uint8_t{0x5A});
        frame.output = output.data();
        // The kernel writes through frame.output into the local vector that is returned.
        kernel(frame);
        return output;
    }
    std::vector<uint32_t> input, palette;
    std::vector<int64_t> sums;
    std::vector<uint32_t> columns;
    std::vector<uint8_t> canvas;
    std::vector<std::vector<uint8_t>> coverage;
    std::vector<DotStamp> stamps;
    DotsFrame frame{};
};
