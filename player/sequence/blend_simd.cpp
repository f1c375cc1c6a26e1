/*
 * Picks the vector kernel that KernelSimd names and lets it blend the whole vectors. The plain
 * loop then does the remaining bytes.
 */
#include <algorithm>

#include "blend.h"
#include "platform/cpu/cpu_features.h"

bool HasAvx2() {
    return ProcessorSimd() >= SimdLevel::Avx2;
}

void BlendBytes(const uint8_t* background, const uint8_t* image, uint8_t* output, size_t count,
                int32_t mode, int32_t opacity) {
    if (mode < 0 || mode > 4) return;
    const unsigned a = static_cast<unsigned>(std::clamp(opacity, 0, 255));
    size_t done = 0;
    switch (KernelSimd()) {
        case SimdLevel::Avx2:
            done = BlendBytesAvx2(background, image, output, count, mode, a);
            break;
        case SimdLevel::Sse2:
            done = BlendBytesSse2(background, image, output, count, mode, a);
            break;
        case SimdLevel::Plain:
            break;
    }
    // For example, 100 bytes with AVX2: the kernel does 96, and the plain loop does the last 4
    // with the same clamped opacity.
    BlendBytesPlain(background + done, image + done, output + done, count - done, mode, opacity);
}
