// Helpers shared by the sequence fuzz targets.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ui/message_box.h"
#include "player/plugin_host/plugin.h"
#include "player/plugin_host/plugin_manager.h"

// Writes the input to a file of this process and returns its path.
inline std::string WriteInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/cw_fuzz_" + std::to_string(::getpid()) + ".bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        if (size) std::fwrite(data, size, 1, f);
        std::fclose(f);
    }
    return path;
}

// Message boxes that say nothing.
struct QuietBoxes : MessageBoxes {
    int Show(const std::string&, const std::string&, int) override { return IDNO; }
};

// A manager that knows two plug-ins by description only (no library), so
// stored effects find a match and loading goes all the way.
inline TPluginManager& KnownPlugins() {
    static TPluginManager manager;
    if (manager.count == 0) {
        auto add = [](const char* name, const char* category, int32_t size, int32_t slots,
                      int kind) {
            auto* p = new TPlugin();
            std::strcpy(p->info.name, name);
            std::strcpy(p->info.category, category);
            p->info.settingsSize = size;
            p->info.layoutTag = PLUGIN_LAYOUT_TAG;
            p->info.pictureSlots = slots;
            p->kind = kind;
            manager.plugins[manager.count++] = p;
        };
        add("Static Background", "Default", 276, 1, 0);
        add("Slidewipe", "Fader", 16, 0, 1);
    }
    return manager;
}
