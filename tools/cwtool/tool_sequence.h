// A sequence loaded with the run tree's plug-ins, for the frame commands.
#pragma once

#include <memory>
#include <string>

#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/sequence.h"

struct ToolSequence {
    std::unique_ptr<TPluginManager> manager;
    std::unique_ptr<TSequence> sequence;
};

// The plug-ins of pluginDir (empty: the run tree's plugins folder).
std::unique_ptr<TPluginManager> ScanToolPlugins(const std::string& pluginDir);

// Scans pluginDir (empty: the run tree's plugins folder) and loads the
// sequence file into a fresh four-track sequence. False after a message.
bool LoadToolSequence(const std::string& path, const std::string& pluginDir, ToolSequence* out);
