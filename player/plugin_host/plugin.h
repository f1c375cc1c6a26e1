// One loaded plug-in library: its description record, entry points and icon.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dynlib/dynlib.h"
#include "plugin_interface/plugin_interface.h"

class TPlugin {
public:
    TPlugin();
    virtual ~TPlugin() = default;
    TPlugin(const TPlugin&) = delete;
    TPlugin& operator=(const TPlugin&) = delete;

    // Loads and checks the library at `path`, handing the two host callbacks
    // to its handshake; 1, or 0 with the error text set and the library
    // closed again.
    int32_t Load(LoadImageProc loadImage, ImageFilterProc imageFilter);
    // Looks up name, then "_" + name, then name + "_"; records the error text
    // when none exists.
    void* GetEntry(const char* name);
    void SetError(const std::string& text);
    bool IsFader() const { return kind == 1; }

    std::string path;  // up to 263 characters
    LibraryHandle library = nullptr;
    PluginInfo info{};
    PlugintoProc pluginto = nullptr;
    HandshakeProc handshake = nullptr;
    AboutDialogProc aboutdialog = nullptr;
    EditDialogProc editdialog = nullptr;
    InitProc init = nullptr;
    RenderProc render = nullptr;
    DoneProc done = nullptr;
    NewDataProc newdata = nullptr;
    const PluginIcon* icon = nullptr;
    uint32_t iconBitmap[PLUGIN_ICON_SIZE * PLUGIN_ICON_SIZE] = {};  // icon on button face
    int32_t kind = 0;                                               // 0 effect, 1 fader
    std::string errorText;
    bool errorFlag = false;

private:
    int32_t LoadChecked(LoadImageProc loadImage, ImageFilterProc imageFilter);
};
