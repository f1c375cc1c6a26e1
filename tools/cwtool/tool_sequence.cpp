#include "tools/cwtool/tool_sequence.h"

#include <cstdio>

#include "platform/dynlib/dynlib.h"
#include "platform/run_tree/run_tree.h"
#include "player/images/image_loader.h"

std::unique_ptr<TPluginManager> ScanToolPlugins(const std::string& pluginDir) {
    std::string prefix =
        pluginDir.empty() ? run_tree::PluginDirectoryPrefix(ProgramPath()) : pluginDir;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    auto manager = std::make_unique<TPluginManager>();
    manager->loadImage = LoadImage;
    manager->imageFilter = ImageFilter;
    manager->Scan(prefix, nullptr);
    return manager;
}

bool LoadToolSequence(const std::string& path, const std::string& pluginDir, ToolSequence* out) {
    out->manager = ScanToolPlugins(pluginDir);
    out->sequence = std::make_unique<TSequence>();
    for (int i = 0; i < 4; ++i) out->sequence->AppendTrack();
    if (!out->sequence->Load(path.c_str(), out->manager.get())) {
        std::fprintf(stderr, "cannot load the sequence %s\n", path.c_str());
        return false;
    }
    return true;
}
