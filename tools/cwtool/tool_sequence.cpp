#include "tools/cwtool/tool_sequence.h"

#include <cstdio>

#include "platform/dynlib/dynlib.h"
#include "player/images/image_loader.h"
#include "player/shell/main_form.h"

bool LoadToolSequence(const std::string& path, const std::string& pluginDir, ToolSequence* out) {
    std::string prefix =
        pluginDir.empty() ? TForm1::PluginDirectoryPrefix(ProgramPath()) : pluginDir;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    out->manager = std::make_unique<TPluginManager>();
    out->manager->loadImage = LoadImage;
    out->manager->imageFilter = ImageFilter;
    out->manager->Scan(prefix, nullptr);
    out->sequence = std::make_unique<TSequence>();
    for (int i = 0; i < 4; ++i) out->sequence->AppendTrack();
    if (!out->sequence->Load(path.c_str(), out->manager.get())) {
        std::fprintf(stderr, "cannot load the sequence %s\n", path.c_str());
        return false;
    }
    return true;
}
