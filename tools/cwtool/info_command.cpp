// cwtool info FILE [--plugins DIR]: what a sequence file (or the one a text
// builds into) holds, block by block. Settings are shown by field name where a plug-in of the run
// tree (or DIR) describes them, else only their size.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/block_file.h"
#include "player/sequence/text/sequence_text.h"
#include "tools/cwtool/command.h"
#include "tools/cwtool/tool_sequence.h"

namespace {

// Slot i's text starts at byte 8 + i * PLUGIN_FILE_SLOT_SIZE; slot 2 starts at 8 + 2 *
// PLUGIN_FILE_SLOT_SIZE. A slot that would run past the end of the settings gives an empty string.
// The text ends at the first NUL or at the slot size, whichever comes first.
std::string Slot(const std::vector<uint8_t>& settings, int32_t index) {
    const size_t offset = 8 + static_cast<size_t>(PLUGIN_FILE_SLOT_SIZE) * index;
    if (offset + PLUGIN_FILE_SLOT_SIZE > settings.size()) return std::string();
    const char* text = reinterpret_cast<const char*>(settings.data() + offset);
    return std::string(text, strnlen(text, PLUGIN_FILE_SLOT_SIZE));
}

int RunInfo(const CommandArgs& arguments) {
    CommandArgs args = arguments;
    std::string pluginDir;
    TakeOption(args, "--plugins", &pluginDir);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: cwtool info FILE [--plugins DIR]\n");
        return 2;
    }
    // Rejected plug-ins are not this command's business.
    RecordingMessageBoxes quiet;
    std::unique_ptr<TPluginManager> plugins;
    {
        // The scope redirects message boxes to the recorder only while plug-ins are scanned, then
        // restores them.
        ScopedMessageBoxes scope(&quiet);
        plugins = ScanToolPlugins(pluginDir);
    }
    // A text is shown as the sequence file it builds into.
    ToolTempFolder temp;
    // An empty path means the file could not be found or built. temp stays in scope until RunInfo
    // returns, which covers all the reading below.
    const std::string path = ToolSequenceFile(args[0], plugins.get(), &temp);
    if (path.empty()) return 1;
    TBlockFile file;
    if (!file.OpenRead(path.c_str())) {
        std::fprintf(stderr, "cwtool info: cannot open %s\n", args[0].c_str());
        return 1;
    }
    // The directory counts as complete only when ReadDirectory returns 1. Otherwise the last
    // printed line says so.
    const bool complete = file.ReadDirectory() == 1;
    auto* header = static_cast<THeaderBlock*>(file.FindFirst(kHeaderBlock));
    if (header && header->Read()) {
        std::printf("header: version %d, tracks %d, rate %g units/ms\n", header->version,
                    header->trackCount, static_cast<double>(header->rate));
    } else {
        std::printf("header: none\n");
    }
    // Effects grouped by their stored track number, in file order.
    std::map<int32_t, std::vector<std::string>> tracks;
    // Effect blocks whose Read fails are counted here and left out of the track listing.
    int damaged = 0;
    for (TBlock* b = file.FindFirst(kEffectBlock); b; b = file.FindNext(kEffectBlock)) {
        auto* e = static_cast<TEffectBlock*>(b);
        if (!e->Read()) {
            ++damaged;
            continue;
        }
        // snprintf cuts the effect line to 511 characters if it runs longer.
        char line[512];
        std::snprintf(
            line, sizeof(line),
            "  %s <%s> [%d, %d] enabled %d, opacity %d, blend mode %d, %s, settings %d bytes",
            e->info.name, e->info.category, e->start, e->end, e->enabled, e->opacity, e->blendMode,
            e->pluginKind == 1 ? "fader" : "effect", e->info.settingsSize);
        // Keying the map by stored track number prints tracks in ascending order, with each
        // track's effects in file order.
        std::vector<std::string>& lines = tracks[e->trackNumber];
        lines.push_back(line);
        TPlugin* plugin = plugins->Find(&e->info);
        // Named settings are shown only when a plug-in matches and the stored settings are at
        // least the size it declares. The cast makes the size comparison signed.
        if (plugin && static_cast<int64_t>(e->settings.size()) >= plugin->info.settingsSize) {
            // Settings by name; an undescribed plug-in's hex line is left out.
            std::istringstream text(WriteSettingsText(plugin, e->settings.data()));
            bool named = false;
            for (std::string field; std::getline(text, field);) {
                // Blank lines, comment lines and the settings = line are skipped, so only named
                // fields are listed.
                if (field.empty() || field[0] == '#' || field.rfind("settings = ", 0) == 0)
                    continue;
                lines.push_back("    " + field);
                named = true;
            }
            // Once any field is named, the raw slot listing below is skipped.
            if (named) continue;
        }
        // Negative slot counts count as zero, and at most 1024 slots are read. Picture slots come
        // first. With 2 picture slots and 1 single slot, slots 0 and 1 print as picture: and slot
        // 2 prints as file:. Empty slots are skipped.
        const int32_t pictures = e->info.pictureSlots > 0 ? e->info.pictureSlots : 0;
        const int32_t singles = e->info.singleSlots > 0 ? e->info.singleSlots : 0;
        for (int32_t i = 0; i < pictures + singles && i < 1024; ++i) {
            const std::string slot = Slot(e->settings, i);
            if (slot.empty()) continue;
            lines.push_back(std::string("    ") + (i < pictures ? "picture: " : "file: ") + slot);
        }
    }
    for (const auto& [number, lines] : tracks) {
        // The track number shown is the stored number plus 2, with the stored value in brackets.
        std::printf("track %d (stored as %d):\n", number + 2, number);
        for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    }
    // Data blocks are taken by walking the whole block list directly, in file order.
    for (TBlock* b = file.firstBlock; b; b = b->next) {
        if (b->kind != kDataBlock) continue;
        auto* d = static_cast<TDataBlock*>(b);
        std::printf("data: \"%s\" %d bytes\n", d->name, d->dataLength);
    }
    if (damaged) std::printf("damaged effect blocks: %d\n", damaged);
    if (!complete) std::printf("the block directory ends in a damaged or unknown block\n");
    // The exit code is 0 even when blocks were damaged or the directory was incomplete. Only
    // opening or building failures return 1.
    return 0;
}

const CommandRegistration registration("info", "FILE", RunInfo);

}  // namespace
