// The frame every plug-in library shares: its description, the exports that
// only need the description (pluginto, handshake, aboutdialog, editdialog),
// the host callbacks, the handle table and the icon.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "plugin_interface/plugin_interface.h"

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

// Each plug-in library defines its description.
extern const PluginDescription kPluginDescription;

// A message box through the program's message box service (standard error
// when the library runs without one); returns the button pressed.
int PluginMessageBox(const std::string& text, const std::string& caption, int style);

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
#define DEFINE_PLUGIN_ICON(colour)                        \
    extern "C" {                                          \
    PLUGIN_EXPORT extern const PluginIcon pluginicon;     \
    const PluginIcon pluginicon = MakePluginIcon(colour); \
    }
