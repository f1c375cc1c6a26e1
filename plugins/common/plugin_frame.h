// The frame every plug-in library shares: its description, the eight exports
// (each behind a guard that lets no exception out), the host's callbacks and
// services, the typed view of a settings record, the one check of the host's
// frame size and the icon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "plugin_interface/plugin_interface.h"

// The names a plug-in library defines for the host. A program that links
// several plug-ins in (the WebAssembly player) builds each one with
// CW_PLUGIN_PREFIX set to its own prefix, so that its exports and what this
// frame defines per library become prefix_name; its host finds the exports
// through a table.
// Shared libraries export the plain names.
#ifdef CW_PLUGIN_PREFIX
#define CW_PLUGIN_JOIN_(prefix, name) prefix##_##name
#define CW_PLUGIN_JOIN(prefix, name) CW_PLUGIN_JOIN_(prefix, name)
#define PLUGIN_NAME(name) CW_PLUGIN_JOIN(CW_PLUGIN_PREFIX, name)
#define kPluginDescription PLUGIN_NAME(kPluginDescription)
#define kPluginCode PLUGIN_NAME(kPluginCode)
#define FrameOf PLUGIN_NAME(FrameOf)
#define PluginMessageBox PLUGIN_NAME(PluginMessageBox)
#define HostLoadImage PLUGIN_NAME(HostLoadImage)
#define HostImageFilter PLUGIN_NAME(HostImageFilter)
#else
#define PLUGIN_NAME(name) name
#endif

struct PluginDescription {
    const char* name;
    const char* category;
    int32_t kind;  // PLUGIN_KIND_EFFECT or PLUGIN_KIND_FADER
    int32_t settingsSize;
    int32_t pictureSlots;
    int32_t flag;
    const char* aboutCaption;
    const char* aboutText;
    int32_t aboutStyle;  // message box style bits
    int32_t editResult;
    int32_t singleSlots = 0;  // further file-name slots, not embedded
};

// What differs between plug-ins: the frame exports these as newdata, init,
// render and done.
struct PluginCode {
    void (*newData)(PluginSettings* settings);
    void (*init)(PluginSettings* settings, const RenderParams& params);
    int32_t (*render)(PluginSettings* settings, const RenderParams& params);
    void (*done)(PluginSettings* settings);
};

// Each plug-in library defines its description and its code.
extern const PluginDescription kPluginDescription;
extern const PluginCode kPluginCode;

// Runs call and gives its result, or fallback when it throws: no exception
// may leave an exported function.
template <typename Result, typename Call>
Result Guarded(Result fallback, Call&& call) noexcept {
    try {
        return call();
    } catch (...) {
        return fallback;
    }
}

template <typename Call>
void Guarded(Call&& call) noexcept {
    try {
        call();
    } catch (...) {
    }
}

// The plug-in's own layout of the host's settings record.
template <typename Settings>
Settings* SettingsAs(PluginSettings* settings) {
    static_assert(offsetof(Settings, changed) == 0 && offsetof(Settings, reserved) == 4,
                  "a settings record begins with the two words of the contract");
    return reinterpret_cast<Settings*>(settings);
}

// The host's frame as a plug-in takes it: both sides 1 to kMaxFrameSide and
// at most kMaxFramePixels pixels (the host's is 320 x 240). Anything else is
// no frame, on which a plug-in allocates and draws nothing.
constexpr int32_t kMaxFrameSide = 8192;
constexpr size_t kMaxFramePixels = size_t{1} << 23;

struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    size_t Pixels() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
    explicit operator bool() const { return width > 0; }
};

Frame FrameOf(const RenderParams& params);

// A message box through the host's message box service (standard error when
// the library runs without one), owned by the window owner; returns the
// button pressed.
int PluginMessageBox(const std::string& text, const std::string& caption, int style,
                     void* owner = nullptr);

// The host's picture loader handed over in handshake (null before).
LoadImageProc HostLoadImage();
ImageFilterProc HostImageFilter();

// A NUL-terminated copy of a 256-byte file-name slot that a stored record may
// have left unterminated.
inline void CopySlot(char (&out)[PLUGIN_FILE_SLOT_SIZE], const char* slot) {
    std::memcpy(out, slot, PLUGIN_FILE_SLOT_SIZE);
    out[PLUGIN_FILE_SLOT_SIZE - 1] = 0;
}

// The 32 x 32 icon: a framed tile in the plug-in's colour with a diagonal mark.
constexpr PluginIcon MakePluginIcon(uint32_t colour) {
    PluginIcon icon{PLUGIN_ICON_SIZE, PLUGIN_ICON_SIZE, {}};
    for (int y = 0; y < PLUGIN_ICON_SIZE; ++y) {
        for (int x = 0; x < PLUGIN_ICON_SIZE; ++x) {
            const bool frame =
                x == 0 || y == 0 || x == PLUGIN_ICON_SIZE - 1 || y == PLUGIN_ICON_SIZE - 1;
            const bool mark = x == y || x + 1 == y;
            icon.pixels[y * PLUGIN_ICON_SIZE + x] = frame ? 0x000000 : mark ? 0xFFFFFF : colour;
        }
    }
    return icon;
}

// Defines the exported icon record of a library.
#define DEFINE_PLUGIN_ICON(colour)                                     \
    extern "C" {                                                       \
    PLUGIN_EXPORT extern const PluginIcon PLUGIN_NAME(pluginicon);     \
    const PluginIcon PLUGIN_NAME(pluginicon) = MakePluginIcon(colour); \
    }
