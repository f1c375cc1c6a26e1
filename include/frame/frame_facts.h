// The frame the player composes and hands to its plug-ins: 320 x 240 pixels
// of 32 bits (0x00RRGGBB), which RenderParams::format names with code 2.
#pragma once

#include <cstdint>

inline constexpr int32_t kFrameWidth = 320;
inline constexpr int32_t kFrameHeight = 240;
inline constexpr int32_t kFrameFormatCode = 2;
