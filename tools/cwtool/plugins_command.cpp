// cwtool plugins [DIR]: scans DIR (default: the run tree's plugins folder)
// with the plug-in manager and prints what it accepted.
#include <cstdio>

#include "platform/dynlib/dynlib.h"
#include "platform/run_tree/run_tree.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin_manager.h"
#include "tools/cwtool/command.h"

namespace {

int RunPlugins(const CommandArgs& args) {
    if (args.size() > 1) {
        std::fprintf(stderr, "usage: cwtool plugins [DIR]\n");
        return 2;
    }
    std::string prefix = args.empty() ? run_tree::PluginDirectoryPrefix(ProgramPath()) : args[0];
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    TPluginManager manager;
    manager.loadImage = LoadImage;
    manager.imageFilter = ImageFilter;
    manager.Scan(prefix, nullptr);
    std::vector<std::string> lines;
    manager.Describe(lines);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    return 0;
}

const CommandRegistration registration("plugins", "[DIR]", RunPlugins);

}  // namespace
