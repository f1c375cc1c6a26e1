// The millisecond counter: uint32, from an arbitrary start, wrapping.
#pragma once

#include <cstdint>

uint32_t MillisecondClock();
