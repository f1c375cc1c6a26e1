/*
 * Adapts the sequence text reader, builder and compiler to the command-line tools by passing each
 * one ToStandardError, so every message goes to standard error as one line. LoadToolSequence
 * chains the steps in order: scan the plug-ins, resolve the file to read (building a text into the
 * temporary folder held by the ToolSequence), create a four-track sequence and load it with the
 * same manager that resolved it.
 */
#include "tools/cwtool/tool_sequence.h"

#include <cstdio>

#include "platform/dynlib/dynlib.h"
#include "platform/run_tree/run_tree.h"
#include "player/images/image_loader.h"

namespace fs = std::filesystem;

namespace {

void ToStandardError(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

std::unique_ptr<TPluginManager> ScanToolPlugins(const std::string& pluginDir) {
    std::string prefix =
        pluginDir.empty() ? run_tree::PluginDirectoryPrefix(ProgramPath()) : pluginDir;
    // A directory given without a trailing slash gets one, so "plugins" becomes "plugins/" before
    // it is handed to Scan as a prefix.
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    auto manager = std::make_unique<TPluginManager>();
    manager->loadImage = LoadImage;
    manager->imageFilter = ImageFilter;
    manager->Scan(prefix, nullptr);
    return manager;
}

bool ReadToolText(const fs::path& in, TPluginManager* manager, TSequence* sequence,
                  SequenceTextFiles* files) {
    return ReadTextSequenceFile(in, manager, sequence, files, ToStandardError);
}

bool BuildFromText(const fs::path& in, const fs::path& out, TPluginManager* manager,
                   const std::string& pictureDir, bool picturesRequired) {
    return BuildSequenceFromText(in, out, manager, pictureDir, picturesRequired, ToStandardError);
}

std::string ToolSequenceFile(const std::string& path, TPluginManager* manager,
                             ToolTempFolder* temp) {
    return CompiledSequenceFile(path, manager, temp, ToStandardError);
}

bool LoadToolSequence(const std::string& path, const std::string& pluginDir, ToolSequence* out) {
    out->manager = ScanToolPlugins(pluginDir);
    out->file = ToolSequenceFile(path, out->manager.get(), &out->temp);
    // An empty name means ToolSequenceFile has already printed why; out->manager stays set and no
    // sequence is created.
    if (out->file.empty()) return false;
    out->sequence = std::make_unique<TSequence>();
    for (int i = 0; i < 4; ++i) out->sequence->AppendTrack();
    if (!out->sequence->Load(out->file.c_str(), out->manager.get())) {
        // The message names the path as the user gave it, not out->file, which for a text is the
        // compiled file in the temporary folder.
        std::fprintf(stderr, "cannot load the sequence %s\n", path.c_str());
        return false;
    }
    return true;
}
