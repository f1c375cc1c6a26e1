#include <algorithm>

#include "blend.h"

bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

void BlendBytes(const uint8_t* background, const uint8_t* image, uint8_t* output, size_t count,
                int32_t mode, int32_t opacity) {
    if (mode < 0 || mode > 4) return;
    const unsigned a = static_cast<unsigned>(std::clamp(opacity, 0, 255));
    const size_t done = HasAvx2() ? BlendBytesAvx2(background, image, output, count, mode, a)
                                  : BlendBytesSse2(background, image, output, count, mode, a);
    BlendBytesPlain(background + done, image + done, output + done, count - done, mode, opacity);
}
