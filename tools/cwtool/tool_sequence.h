// Sequences for the commands: any of the three forms (compiled .cwk, plain
// .cws, text .toml) loaded with the run tree's plug-ins.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/sequence.h"
#include "player/sequence/text/sequence_text.h"
#include "player/session/text_production.h"

using ToolTempFolder = TemporaryFolder;

struct ToolSequence {
    std::unique_ptr<TPluginManager> manager;
    std::unique_ptr<TSequence> sequence;
    // The sequence file read: the one named, or the one a text was built into.
    std::string file;
    ToolTempFolder temp;
};

// The plug-ins of pluginDir (empty: the run tree's plugins folder).
std::unique_ptr<TPluginManager> ScanToolPlugins(const std::string& pluginDir);

// Reads a text sequence into a fresh sequence; false after a message naming
// the file, line and field.
bool ReadToolText(const std::filesystem::path& in, TPluginManager* manager, TSequence* sequence,
                  SequenceTextFiles* files);

// Writes the sequence file (.cws, or .cwk with the pictures embedded) that a
// text sequence describes, as `cwtool build` does: the pictures from where
// the text lists them, else beside it (or in pictureDir). A missing picture
// refuses the build when required, else it is left out with a message.
bool BuildFromText(const std::filesystem::path& in, const std::filesystem::path& out,
                   TPluginManager* manager, const std::string& pictureDir, bool picturesRequired);

// Scans pluginDir (empty: the run tree's plugins folder) and loads the
// sequence into a fresh four-track sequence; a text is built into a
// compiled file in a temporary folder first. False after a message.
bool LoadToolSequence(const std::string& path, const std::string& pluginDir, ToolSequence* out);

// The sequence file to read for path: path itself, or for a text the
// compiled file it builds into (in temp). Empty after a message.
std::string ToolSequenceFile(const std::string& path, TPluginManager* manager,
                             ToolTempFolder* temp);
