/*
 * Makes the default backends: a new SDL display and SDL wave output, each owned by the caller.
 */
#include "platform/devices/platform_devices.h"

#include "platform/display/sdl_display.h"
#include "platform/wave/sdl_wave_out.h"

std::unique_ptr<DisplayDevice> CreateDisplayDevice() {
    return std::make_unique<SdlDisplay>();
}

std::unique_ptr<WaveOutDevice> CreateWaveOutDevice() {
    return std::make_unique<SdlWaveOut>();
}
