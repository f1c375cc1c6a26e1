/*
 * The byte-by-byte reference blend. It handles every mode and opacity on its own, and BlendBytes
 * uses it for the bytes left after the vector loops.
 */
#include <algorithm>

#include "blend.h"

namespace {

// Full opacity has its own formulas because the general ones lose a step there: mix with l = 255,
// a = 255 gives (255 × 255) >> 8 = 254, while the full case returns 255.
inline uint8_t BlendByte(unsigned g, unsigned l, int32_t mode, unsigned a) {
    if (a == 255) {
        switch (mode) {
            case 0:
                return static_cast<uint8_t>(l);
            case 1:
                return static_cast<uint8_t>(std::min(255u, g + l));
            case 2:
                return static_cast<uint8_t>((g * l) >> 8);
            case 3:
                return static_cast<uint8_t>(g > l ? g - l : 0);
            default:
                return static_cast<uint8_t>(g ^ l);
        }
    }
    switch (mode) {
        case 0:
            return static_cast<uint8_t>((l * a + g * (255 - a)) >> 8);
        case 1:
            return static_cast<uint8_t>(std::min(255u, g + ((l * a) >> 8)));
        case 2:
            // The image byte is raised toward 255 as opacity falls. At a = 0 the factor is 255 and
            // the result is (255 g) >> 8, just under g.
            return static_cast<uint8_t>((std::min(255u, l + 255 - a) * g) >> 8);
        case 3: {
            const unsigned s = (l * a) >> 8;
            return static_cast<uint8_t>(g > s ? g - s : 0);
        }
        default:
            return static_cast<uint8_t>(g ^ ((l * a) >> 8));
    }
}

}  // namespace

void BlendBytesPlain(const uint8_t* background, const uint8_t* image, uint8_t* output, size_t count,
                     int32_t mode, int32_t opacity) {
    if (mode < 0 || mode > 4) return;
    // Opacity outside 0-255 is clamped, so -10 blends as 0 and 300 as 255.
    const unsigned a = static_cast<unsigned>(std::clamp(opacity, 0, 255));
    for (size_t i = 0; i < count; ++i) output[i] = BlendByte(background[i], image[i], mode, a);
}
