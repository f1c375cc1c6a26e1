// The millisecond counter from the browser's clock (performance.now).
#include <emscripten.h>

#include <cmath>

#include "platform/clock/clock.h"

uint32_t MillisecondClock() {
    // Wraps as the native counter does.
    return static_cast<uint32_t>(static_cast<uint64_t>(std::floor(emscripten_get_now())));
}
