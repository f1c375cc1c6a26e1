// The display device over SDL video.
//
// Exclusive run: Create brings up SDL video, SetExclusive makes the (hidden)
// window, SetMode makes it full screen at the mode (a real display mode, or
// desktop full screen with the renderer's logical size set to the mode),
// CreateFlipChain makes a vsynced renderer and a mode-sized streaming texture.
// The back buffer is a memory surface: ReleaseBackDc uploads it, Flip draws it
// scaled by nearest neighbour and presents. A lost chain (SDL reset its render
// targets or device) is restored by making the texture again.
//
// Window run: OpenWindowDc makes a desktop full-screen window with a renderer
// without vsync and a window-sized surface; ShowWindowDc uploads and presents.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/display/display_device.h"
#include "platform/surface/surface.h"

class SdlDisplay : public DisplayDevice {
public:
    SdlDisplay();
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;
    ~SdlDisplay() override;

    bool Create() override;
    bool SetExclusive() override;
    bool SetMode(int width, int height, int bits) override;
    bool CreateFlipChain(int backBuffers, bool videoMemory) override;
    bool IsLost() override;
    void Restore() override;
    Dc* GetBackDc() override;
    void ReleaseBackDc() override;
    void Flip() override;

    Dc* OpenWindowDc(int* width, int* height) override;
    void ShowWindowDc() override;

    void PumpEvents(const std::function<void()>& onKeyDown) override;
    void SetCursorVisible(bool visible) override;
    int RefreshRate() override;

    // Draws the last uploaded picture as Flip or ShowWindowDc does and reads the
    // renderer's whole output back (without presenting); false where the
    // renderer cannot be read.
    bool ReadOutput(std::vector<uint32_t>* pixels, int* width, int* height);
    // Whether SetMode switched to a real display mode (false: scaled).
    bool RealMode() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
