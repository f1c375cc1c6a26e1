// Notices plug-in libraries that were rebuilt: polled now and then, it
// compares each plug-in file's size and modification time with what it saw
// before. A change is reported once the file has stayed the same for one
// poll, so that a library still being written is not opened half done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TPlugin;
class TPluginManager;

class PluginWatcher {
public:
    explicit PluginWatcher(TPluginManager* manager);

    // The plug-ins whose files changed and have settled since the last poll.
    std::vector<TPlugin*> Poll();

private:
    struct Stamp {
        int64_t size = -1;  // -1: no file
        int64_t modified = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Watched {
        TPlugin* plugin;
        Stamp known;    // the file as last loaded
        Stamp pending;  // a change seen at the last poll
        bool changing = false;
    };
    static Stamp StampOf(const std::string& path);

    std::vector<Watched> watched_;
};
