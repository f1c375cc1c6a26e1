/*
 * Takes a stamp of every loaded plug-in file when constructed. Each Poll compares a fresh stamp
 * with the known one, and a changed stamp must be seen equal on two polls in a row before the
 * plug-in is reported and the new stamp adopted.
 */
#include "player/plugin_host/plugin_watcher.h"

#include <sys/stat.h>

#include "player/plugin_host/plugin_manager.h"

PluginWatcher::PluginWatcher(TPluginManager* manager) {
    for (int32_t i = 0; i < manager->count; ++i)
        watched_.push_back({manager->At(i), StampOf(manager->At(i)->path), {}, false});
}

PluginWatcher::Stamp PluginWatcher::StampOf(const std::string& path) {
    struct stat st = {};
    if (stat(path.c_str(), &st) != 0) return {};
    return {static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::vector<TPlugin*> PluginWatcher::Poll() {
    std::vector<TPlugin*> rebuilt;
    for (Watched& w : watched_) {
        const Stamp now = StampOf(w.plugin->path);
        if (now == w.known) {
            w.changing = false;
            continue;
        }
        // now.size >= 0 means a deleted file (stat fails, size -1) is never reported, however long
        // it stays gone.
        if (w.changing && now == w.pending && now.size >= 0) {
            w.known = now;
            w.changing = false;
            rebuilt.push_back(w.plugin);
            continue;
        }
        w.pending = now;
        w.changing = true;
    }
    return rebuilt;
}
