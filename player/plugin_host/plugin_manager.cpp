/*
 * Keeps up to kMaxPlugins loaded plug-ins in a fixed table filled by Scan. It finds them by their
 * description (Find) or by index (At) and lists them for display. Rebuilt libraries are reopened
 * from numbered copies in a private temporary folder created on the first reload. The destructor
 * deletes the TPlugin objects and removes that folder.
 */
#include "player/plugin_host/plugin_manager.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/dynlib/dynlib.h"
#include "platform/ui/message_box.h"

TPluginManager::~TPluginManager() {
    // Libraries stay loaded: instances may still point into them.
    for (int32_t i = 0; i < count; ++i) delete plugins[i];
    // Loaded copies stay mapped when their files go.
    std::error_code error;
    if (!reloadFolder_.empty()) std::filesystem::remove_all(reloadFolder_, error);
}

int32_t TPluginManager::Reload(TPlugin* plugin) {
    namespace fs = std::filesystem;
    if (!plugin) return 0;
    std::error_code error;
    if (reloadFolder_.empty()) {
        // mkdtemp replaces the XXXXXX in place inside pattern's buffer. If it fails, the folder
        // name stays empty and this reload opens the file itself; the next Reload tries again.
        std::string pattern = (fs::temp_directory_path(error) / "cw-plugins-XXXXXX").string();
        if (!error && mkdtemp(pattern.data())) reloadFolder_ = pattern;
    }
    const fs::path source = plugin->path;
    if (reloadFolder_.empty()) return plugin->Reload(plugin->path, loadImage, imageFilter);
    // For example, the third reload of "blur" copies to "blur.3" plus the library suffix. The
    // counter rises on every attempt, even one whose copy fails, so no copy name repeats.
    const fs::path copy = fs::path(reloadFolder_) / (source.stem().string() + "." +
                                                     std::to_string(++reloads_) + LibrarySuffix());
    // Where no copy can be made, the file itself is opened.
    if (!fs::copy_file(source, copy, error))
        return plugin->Reload(plugin->path, loadImage, imageFilter);
    // On success TPlugin::Reload keeps the original path, so the next reload copies from the
    // original file again.
    return plugin->Reload(copy.string(), loadImage, imageFilter);
}

int32_t TPluginManager::Scan(const std::string& prefix, StatusControl* status) {
    const std::vector<std::string> names = ListFilesWithSuffix(prefix, LibrarySuffix());
    for (const std::string& name : names) {
        if (count >= kMaxPlugins) {
            ShowMessage("The plug-in table is full (" + std::to_string(kMaxPlugins) +
                            " plug-ins); the remaining libraries are not loaded.",
                        prefix + name, MB_ICONEXCLAMATION);
            break;
        }
        if (status) status->SetStatus(name);
        // The plug-in occupies slot count while it loads. On failure it is deleted and the slot is
        // cleared, so count still marks the next free slot.
        TPlugin* plugin = new TPlugin();
        plugin->path = prefix + name;
        plugins[count] = plugin;
        if (plugin->Load(loadImage, imageFilter)) {
            ++count;
        } else {
            ShowMessage(plugin->errorText, plugin->path, MB_ICONEXCLAMATION);
            delete plugin;
            plugins[count] = nullptr;
        }
    }
    // Always 1: files that are refused only produce their warning box.
    return 1;
}

TPlugin* TPluginManager::Find(const PluginInfo* info) const {
    if (!info) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const PluginInfo& own = plugins[i]->info;
        // The kind is not part of the match. Names and categories are compared only up to their
        // array size, so fields that fill the whole array still compare.
        if (strncmp(own.name, info->name, sizeof(own.name)) == 0 &&
            strncmp(own.category, info->category, sizeof(own.category)) == 0 &&
            own.layoutTag == info->layoutTag && own.settingsSize == info->settingsSize)
            return plugins[i];
    }
    return nullptr;
}

void TPluginManager::Describe(std::vector<std::string>& lines) const {
    for (int32_t i = 0; i < count; ++i) {
        const TPlugin* p = plugins[i];
        // strnlen stops at the array end, so an unterminated name gives at most the array size of
        // characters.
        const std::string name(p->info.name, strnlen(p->info.name, sizeof(p->info.name)));
        const std::string category(p->info.category,
                                   strnlen(p->info.category, sizeof(p->info.category)));
        lines.push_back(name + " <" + category + "> ");
        lines.push_back("  Datasize:" + std::to_string(p->info.settingsSize));
        lines.push_back(p->kind == 0 ? "  Type: Effect" : "  Type: Fader");
    }
}

TPlugin* TPluginManager::At(int32_t index) const {
    return index >= 0 && index < count ? plugins[index] : nullptr;
}
