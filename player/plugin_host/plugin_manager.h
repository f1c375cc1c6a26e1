// Finds, validates and keeps the plug-in libraries of the plug-in directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/plugin_host/plugin.h"

// Where the scan shows the file it is examining (the launcher's status label).
class StatusControl {
public:
    virtual ~StatusControl() = default;
    virtual void SetStatus(const std::string& text) = 0;
};

class TPluginManager {
public:
    static constexpr int32_t kMaxPlugins = 1024;

    TPluginManager() = default;
    ~TPluginManager();
    TPluginManager(const TPluginManager&) = delete;
    TPluginManager& operator=(const TPluginManager&) = delete;

    // Loads every "*.so" under prefix; rejected files get a warning box.
    int32_t Scan(const std::string& prefix, StatusControl* status);
    TPlugin* Find(const PluginInfo* info) const;
    void Describe(std::vector<std::string>& lines) const;
    TPlugin* At(int32_t index) const;

    // Opens a rebuilt plug-in's library again (TPlugin::Reload), from a
    // copy of its file of its own name: the loader then never hands back the
    // library it had, and a build or a copy may write over the file while
    // the library is in use (where no copy can be made, the file itself is
    // opened). The caller
    // has released every instance of the plug-in. 1 or 0 (errorText says).
    int32_t Reload(TPlugin* plugin);

    // Handed to every plug-in's handshake.
    LoadImageProc loadImage = nullptr;
    ImageFilterProc imageFilter = nullptr;

    int32_t count = 0;
    TPlugin* plugins[kMaxPlugins] = {};

private:
    std::string reloadFolder_;  // the copies reloaded libraries open
    int32_t reloads_ = 0;
};
