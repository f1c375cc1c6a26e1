// The platform's display and wave devices, as the form creates them.
#pragma once

#include <memory>

#include "platform/display/display_device.h"
#include "platform/wave/wave_out.h"

std::unique_ptr<DisplayDevice> CreateDisplayDevice();
std::unique_ptr<WaveOutDevice> CreateWaveOutDevice();
