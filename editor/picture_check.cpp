/*
 * Finds the picture files named in effects' settings that cannot be loaded, and describes each as
 * a line of text. FindPictureProblems walks every track and effect, or only the one given, and
 * reads the name in each picture slot out of the settings bytes. It decodes each distinct name
 * once, with the sequence's block file as the picture source, and names the slot from the
 * plug-in's settings schema, built once per plug-in.
 */
#include "editor/picture_check.h"

#include <cstring>
#include <map>

#include "player/images/image_loader.h"
#include "player/images/picture_file.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/block_file.h"
#include "player/sequence/sequence.h"
#include "player/sequence/text/settings_schema.h"

namespace {

std::string PluginName(const TPlugin* plugin) {
    return std::string(plugin->info.name, strnlen(plugin->info.name, sizeof plugin->info.name));
}

// The name of picture slot i as the plug-in describes it.
std::string SlotField(const SettingsSchema& schema, int32_t slot) {
    // Slot i starts at 8 plus i slot sizes. The schema field holding that offset names it, so
    // element 1 of a field that starts at 8 with a stride of one slot size is name[1].
    const int64_t offset = 8 + int64_t{PLUGIN_FILE_SLOT_SIZE} * slot;
    for (const SchemaField& field : schema.fields) {
        if (field.type != SETTINGS_FIELD_FILE_NAME) continue;
        for (int32_t i = 0; i < field.count; ++i)
            if (field.offset + int64_t{i} * field.stride == offset)
                return field.count == 1 ? field.name : field.name + "[" + std::to_string(i) + "]";
    }
    return "picture slot " + std::to_string(slot);
}

}  // namespace

std::string PictureProblem::Text() const {
    std::string text =
        "Track " + std::to_string(track + 1) + ", effect " + std::to_string(index + 1);
    if (effect && effect->plugin)
        text += " (" + PluginName(effect->plugin) + ", " + std::to_string(effect->start) + " to " +
                std::to_string(effect->end) + ")";
    text += ": " + field + " \"" + name + "\" cannot be " +
            (result == LOAD_IMAGE_NOT_OPENED ? "opened" : "read as a picture") + ".";
    return text;
}

std::vector<PictureProblem> FindPictureProblems(const TSequence& sequence, const TEffect* only) {
    std::vector<PictureProblem> problems;
    std::map<std::string, int32_t> tried;
    std::map<const TPlugin*, SettingsSchema> schemas;
    // The current picture source is swapped for the sequence's block file while decoding and put
    // back at the end.
    PictureSource* previous = CurrentPictureSource();
    SetCurrentPictureSource(sequence.blockFile);
    int32_t trackIndex = 0;
    for (const TTrack* t = sequence.firstTrack; t; t = t->next, ++trackIndex) {
        int32_t index = 0;
        for (const TEffect* e = t->firstEffect; e; e = e->next, ++index) {
            if ((only && e != only) || !e->plugin || !e->settings) continue;
            const auto* bytes = reinterpret_cast<const uint8_t*>(e->settings);
            const int32_t size = e->plugin->info.settingsSize;
            for (int32_t slot = 0; slot < e->plugin->info.pictureSlots; ++slot) {
                const int64_t offset = 8 + int64_t{PLUGIN_FILE_SLOT_SIZE} * slot;
                // A slot that would run past the settings ends the scan, since every later slot
                // would too.
                if (offset + PLUGIN_FILE_SLOT_SIZE > size) break;
                const char* text = reinterpret_cast<const char*>(bytes + offset);
                const std::string name(text, strnlen(text, PLUGIN_FILE_SLOT_SIZE));
                if (name.empty()) continue;
                auto found = tried.find(name);
                if (found == tried.end()) {
                    DecodedImage image;
                    // Each name's result is kept, so a picture used by several effects is decoded
                    // once and reported for each of them.
                    found = tried.emplace(name, DecodePicture(name.c_str(), &image)).first;
                }
                if (found->second == LOAD_IMAGE_OK) continue;
                auto schema = schemas.find(e->plugin);
                if (schema == schemas.end())
                    schema = schemas.emplace(e->plugin, SettingsSchema::For(e->plugin)).first;
                problems.push_back(
                    {trackIndex, index, e, SlotField(schema->second, slot), name, found->second});
            }
        }
    }
    SetCurrentPictureSource(previous);
    return problems;
}
