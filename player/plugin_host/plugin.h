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
    // False while a rebuilt library was refused: the effects bound to this
    // plug-in keep it and their settings but are neither prepared nor drawn.
    bool Usable() const { return render != nullptr; }

    // Replaces the library with the one at file (a rebuild of path, or a
    // copy of it): the caller has released every instance. The new library
    // passes Load's checks and describes itself as before (name, category,
    // layout tag, settings size, kind), or it is closed again, the plug-in is
    // left unusable and errorText says why. The description and the icon
    // bitmap stay. 1 or 0.
    int32_t Reload(const std::string& file, LoadImageProc loadImage, ImageFilterProc imageFilter);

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
    void Unbind();
    int32_t LoadChecked(LoadImageProc loadImage, ImageFilterProc imageFilter);
};
