// The platform's display and wave devices: the backends a run uses when
// nothing else is installed.
#pragma once

#include <memory>

#include "platform/display/display_device.h"
#include "platform/wave/wave_out.h"

std::unique_ptr<DisplayDevice> CreateDisplayDevice();
std::unique_ptr<WaveOutDevice> CreateWaveOutDevice();
