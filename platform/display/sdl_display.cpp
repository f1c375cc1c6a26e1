#include "platform/display/sdl_display.h"

#include <SDL.h>

namespace {

constexpr const char* kWindowTitle = "Candlewheel";

}  // namespace

struct SdlDisplay::Impl {
    bool videoUp = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::unique_ptr<Surface> back;  // the back buffer or the window surface
    int width = 0;                  // the mode, or the window's output size
    int height = 0;
    bool realMode = false;
    bool lost = false;
    bool cursorVisible = true;  // applied once video is up

    ~Impl() {
        DestroyWindow();
        if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void DestroyChain() {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        texture = nullptr;
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        back.reset();
        lost = false;
    }

    void DestroyWindow() {
        DestroyChain();
        if (window != nullptr) SDL_DestroyWindow(window);
        window = nullptr;
        width = height = 0;
        realMode = false;
    }

    // An accelerated renderer where asked and available, else the software one.
    bool MakeRenderer(bool vsync, bool accelerated) {
        const Uint32 flags = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
        if (accelerated)
            renderer = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_ACCELERATED);
        if (renderer == nullptr)
            renderer = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_SOFTWARE);
        return renderer != nullptr;
    }

    bool MakeTexture() {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        // 0x00RRGGBB pixels, scaled by repeating or dropping pixels.
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    width, height);
        if (texture == nullptr) return false;
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        if (back == nullptr || back->Width() != width || back->Height() != height) {
            back = std::make_unique<Surface>(width, height);
        }
        if (!back->Valid()) return false;
        Upload();
        return true;
    }

    void Upload() {
        if (texture != nullptr && back != nullptr && back->Valid()) {
            SDL_UpdateTexture(texture, nullptr, back->Pixels(), back->Width() * 4);
        }
    }

    // The picture onto the whole output (the logical size letterboxes a
    // scaled mode).
    void Draw() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (texture != nullptr) SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    }

    // A real display mode of exactly width x height, if the display has one.
    bool FindMode(int display, int w, int h, SDL_DisplayMode* mode) {
        const int count = SDL_GetNumDisplayModes(display);
        for (int i = 0; i < count; ++i) {  // SDL lists the deepest, fastest first
            SDL_DisplayMode m{};
            if (SDL_GetDisplayMode(display, i, &m) == 0 && m.w == w && m.h == h &&
                SDL_BITSPERPIXEL(m.format) >= 24) {
                *mode = m;
                return true;
            }
        }
        return false;
    }

    int DisplayIndex() const {
        const int display = SDL_GetWindowDisplayIndex(window);
        return display < 0 ? 0 : display;
    }

    // Where no window manager takes full-screen requests, the window keeps its
    // own place and size: give it the whole display beforehand.
    void CoverDisplay(int w, int h) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(DisplayIndex(), &bounds) != 0) return;
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, w > 0 ? w : bounds.w, h > 0 ? h : bounds.h);
    }

    bool SwitchToRealMode(int w, int h) {
        const int display = DisplayIndex();
        SDL_DisplayMode mode{};
        if (!FindMode(display, w, h, &mode)) return false;
        CoverDisplay(w, h);
        if (SDL_SetWindowDisplayMode(window, &mode) != 0) return false;
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) return false;
        // SDL may keep the desktop mode without reporting it.
        SDL_DisplayMode current{};
        return SDL_GetCurrentDisplayMode(display, &current) == 0 && current.w == w &&
               current.h == h;
    }
};

SdlDisplay::SdlDisplay() : impl_(std::make_unique<Impl>()) {}

int SdlDisplay::RefreshRate() {
    const Impl& d = *impl_;
    if (!d.videoUp) return 0;
    SDL_DisplayMode mode{};
    const int display = d.window ? SDL_GetWindowDisplayIndex(d.window) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

SdlDisplay::~SdlDisplay() = default;

bool SdlDisplay::Create() {
    if (!impl_->videoUp) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        impl_->videoUp = true;
        if (!impl_->cursorVisible) SDL_ShowCursor(SDL_DISABLE);
    }
    return true;
}

bool SdlDisplay::SetExclusive() {
    Impl& d = *impl_;
    if (!d.videoUp) return false;
    d.DestroyWindow();
    // Made over the whole display from the start: where no window manager
    // handles full screen, SDL puts a window back at its windowed place when
    // it changes modes, so that place must already be the display.
    SDL_Rect bounds{0, 0, 320, 240};
    SDL_GetDisplayBounds(0, &bounds);
    d.window = SDL_CreateWindow(kWindowTitle, bounds.x, bounds.y, bounds.w, bounds.h,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    return d.window != nullptr;
}

bool SdlDisplay::SetMode(int width, int height, int bits) {
    Impl& d = *impl_;
    if (d.window == nullptr || width <= 0 || height <= 0 || bits != 32) return false;
    // Full screen takes effect on a shown window only.
    SDL_ShowWindow(d.window);
    d.realMode = d.SwitchToRealMode(width, height);
    if (!d.realMode) {
        SDL_SetWindowFullscreen(d.window, 0);
        d.CoverDisplay(0, 0);
        if (SDL_SetWindowFullscreen(d.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    }
    if ((SDL_GetWindowFlags(d.window) & SDL_WINDOW_FULLSCREEN) == 0) return false;
    SDL_RaiseWindow(d.window);
    d.width = width;
    d.height = height;
    return true;
}

bool SdlDisplay::CreateFlipChain(int backBuffers, bool videoMemory) {
    Impl& d = *impl_;
    if (d.window == nullptr || d.width <= 0 || backBuffers < 1) return false;
    d.DestroyChain();
    // The number of back buffers is the renderer's own affair.
    if (!d.MakeRenderer(true, videoMemory) ||
        SDL_RenderSetLogicalSize(d.renderer, d.width, d.height) != 0 || !d.MakeTexture()) {
        d.DestroyChain();
        return false;
    }
    return true;
}

bool SdlDisplay::IsLost() {
    Impl& d = *impl_;
    // Reset events already queued count even before the next PumpEvents.
    SDL_Event event;
    if (d.videoUp) {
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_RENDER_TARGETS_RESET,
                              SDL_RENDER_DEVICE_RESET) > 0) {
            d.lost = true;
        }
    }
    return d.lost;
}

void SdlDisplay::Restore() {
    Impl& d = *impl_;
    if (d.renderer == nullptr) return;
    d.lost = !d.MakeTexture();
}

Dc* SdlDisplay::GetBackDc() {
    Impl& d = *impl_;
    if (d.texture == nullptr || d.back == nullptr || d.lost) return nullptr;
    return d.back->GetDc();
}

void SdlDisplay::ReleaseBackDc() {
    impl_->Upload();
}

void SdlDisplay::Flip() {
    Impl& d = *impl_;
    if (d.renderer == nullptr) return;
    d.Draw();
    SDL_RenderPresent(d.renderer);  // waits for the refresh (vsync)
}

Dc* SdlDisplay::OpenWindowDc(int* width, int* height) {
    Impl& d = *impl_;
    if (!Create()) return nullptr;
    d.DestroyWindow();
    // On the whole first display even where no window manager makes it full screen.
    SDL_Rect bounds{0, 0, 640, 480};
    SDL_GetDisplayBounds(0, &bounds);
    d.window = SDL_CreateWindow(kWindowTitle, bounds.x, bounds.y, bounds.w, bounds.h,
                                SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
    if (d.window == nullptr) return nullptr;
    int w = 0;
    int h = 0;
    if (!d.MakeRenderer(false, true) || SDL_GetRendererOutputSize(d.renderer, &w, &h) != 0 ||
        w <= 0 || h <= 0) {
        d.DestroyWindow();
        return nullptr;
    }
    d.width = w;
    d.height = h;
    if (!d.MakeTexture()) {
        d.DestroyWindow();
        return nullptr;
    }
    SDL_RaiseWindow(d.window);
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return d.back->GetDc();
}

void SdlDisplay::ShowWindowDc() {
    Impl& d = *impl_;
    if (d.renderer == nullptr) return;
    d.Upload();
    d.Draw();
    SDL_RenderPresent(d.renderer);
}

void SdlDisplay::PumpEvents(const std::function<void()>& onKeyDown) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        bool key = false;
        switch (event.type) {
            case SDL_KEYDOWN:  // Alt is left for switching away
                key = (event.key.keysym.mod & KMOD_ALT) == 0;
                break;
            case SDL_QUIT:  // closing the window means "stop" as well
                key = true;
                break;
            case SDL_WINDOWEVENT:
                key = event.window.event == SDL_WINDOWEVENT_CLOSE;
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                impl_->lost = true;
                break;
            default:
                break;
        }
        if (key && onKeyDown) onKeyDown();
    }
}

void SdlDisplay::SetCursorVisible(bool visible) {
    impl_->cursorVisible = visible;
    if (impl_->videoUp) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlDisplay::ReadOutput(std::vector<uint32_t>* pixels, int* width, int* height) {
    Impl& d = *impl_;
    int w = 0;
    int h = 0;
    if (d.renderer == nullptr || pixels == nullptr ||
        SDL_GetRendererOutputSize(d.renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        return false;
    }
    int logicalW = 0;
    int logicalH = 0;
    SDL_RenderGetLogicalSize(d.renderer, &logicalW, &logicalH);
    d.Draw();
    // Read the whole output in output pixels, then put the scaling back.
    SDL_RenderSetLogicalSize(d.renderer, 0, 0);
    pixels->assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    const bool ok = SDL_RenderReadPixels(d.renderer, nullptr, SDL_PIXELFORMAT_RGB888,
                                         pixels->data(), w * 4) == 0;
    if (logicalW > 0) SDL_RenderSetLogicalSize(d.renderer, logicalW, logicalH);
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return ok;
}

bool SdlDisplay::RealMode() const {
    return impl_->realMode;
}
