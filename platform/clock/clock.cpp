/*
 * Gives the steady clock's time in milliseconds, cut to 32 bits so that it wraps.
 */
#include "platform/clock/clock.h"

#include <chrono>

uint32_t MillisecondClock() {
    using namespace std::chrono;
    const auto now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(now);
}
