// Full-screen display of composed frames.
//
// The exclusive run ("DirectX Fullscreen") follows the steps of a flipping
// display: Create, SetExclusive, SetMode for each mode of the list, the flip
// chain, then per frame GetBackDc / ReleaseBackDc / Flip. The window run ("GDI
// Fullscreen") opens a full-screen desktop window whose surface is stretched
// onto by the caller and shown per frame without waiting for the refresh.
#pragma once

#include <functional>

#include "platform/surface/dc.h"

class DisplayDevice {
public:
    virtual ~DisplayDevice() = default;

    // Exclusive full screen.
    virtual bool Create() = 0;
    virtual bool SetExclusive() = 0;
    // A full-screen presentation of width x height: a real display mode, or a
    // scaled full screen where the display cannot switch modes.
    virtual bool SetMode(int width, int height, int bits) = 0;
    // The primary surface with backBuffers back buffers; without videoMemory
    // the device may place them anywhere (a software renderer).
    virtual bool CreateFlipChain(int backBuffers, bool videoMemory) = 0;
    virtual bool IsLost() = 0;
    virtual void Restore() = 0;
    // The back buffer (mode-sized) to draw on, or null for this frame.
    virtual Dc* GetBackDc() = 0;
    virtual void ReleaseBackDc() = 0;
    // Shows the back buffer, waiting for the display's refresh.
    virtual void Flip() = 0;

    // Full-screen desktop window: its surface, or null when there is none.
    virtual Dc* OpenWindowDc(int* width, int* height) = 0;
    // Shows what was drawn on the window surface, at once.
    virtual void ShowWindowDc() = 0;

    // Delivers pending window events; a key press calls onKeyDown.
    virtual void PumpEvents(const std::function<void()>& onKeyDown) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    // Refreshes per second of the display the device shows on; 0 when it
    // does not know.
    virtual int RefreshRate() { return 0; }
};
