// Writes a sequence in its text form.
#include <toml++/toml.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"
#include "sequence_text.h"
#include "settings_schema.h"

namespace {

// toml++ writes a quoted, escaped TOML string, so the reader's parser reads it back unchanged.
std::string Quoted(const std::string& text) {
    std::ostringstream out;
    out << toml::toml_formatter{toml::value<std::string>(text)};
    return out.str();
}

// Doubles are formatted by toml++ as well, so their syntax is the one the parser reads back.
std::string Number(double value) {
    std::ostringstream out;
    out << toml::toml_formatter{toml::value<double>(value)};
    return out.str();
}

// "#RRGGBB", or "#AARRGGBB" when the top byte is set.
std::string Colour(uint32_t rgb) {
    // e.g. 0x00FF8000 gives "#FF8000" and 0x80FF0000 gives "#80FF0000". The quotes are part of the
    // result, and 16 bytes hold the longest form.
    char text[16];
    if (rgb >> 24)
        std::snprintf(text, sizeof text, "\"#%08X\"", rgb);
    else
        std::snprintf(text, sizeof text, "\"#%06X\"", rgb);
    return text;
}

std::string Element(const uint8_t* settings, const SchemaField& field, int32_t index) {
    // Mirrors the reader's conversion. Colours go back to RGB through ColourAsRgb. Bools become
    // true or false only for 0 or 1, which are the values Switch reads back. Enums are written by
    // name when ValueName knows the value, otherwise as numbers.
    switch (field.type) {
        case SETTINGS_FIELD_FLOAT:
            return Number(ReadFloat(settings, field, index));
        case SETTINGS_FIELD_FILE_NAME:
            return Quoted(ReadFileName(settings, field, index));
        case SETTINGS_FIELD_COLOUR:
        case SETTINGS_FIELD_COLOUR_BGR:
            return Colour(ColourAsRgb(static_cast<uint32_t>(ReadInteger(settings, field, index)),
                                      field.type));
        default:
            break;
    }
    const int64_t value = ReadInteger(settings, field, index);
    if (field.type == SETTINGS_FIELD_BOOL && (value == 0 || value == 1))
        return value ? "true" : "false";
    if (field.type == SETTINGS_FIELD_ENUM) {
        const std::string name = field.ValueName(static_cast<int32_t>(value));
        if (!name.empty()) return Quoted(name);
    }
    return std::to_string(value);
}

void WriteField(std::ostream& out, const uint8_t* settings, const SchemaField& field) {
    // The description becomes a comment line above the field, which the parser skips on reading.
    if (!field.description.empty()) out << "# " << field.description << "\n";
    out << field.name << " = ";
    if (field.count == 1) {
        out << Element(settings, field, 0) << "\n";
        return;
    }
    // Arrays on one line when it stays short, else an element a line.
    std::vector<std::string> elements;
    // Estimated line length. For example, "pos" with three elements "1.0" gives 3 + 5 + 3 × 5 =
    // 23, within 100, so the array stays on one line.
    size_t length = field.name.size() + 5;
    for (int32_t i = 0; i < field.count; ++i) {
        elements.push_back(Element(settings, field, i));
        length += elements.back().size() + 2;
    }
    const bool oneLine = length <= 100;
    out << "[";
    for (size_t i = 0; i < elements.size(); ++i) {
        // The long form puts each element on its own indented line with a trailing comma, which
        // TOML arrays allow.
        out << (oneLine ? (i ? ", " : "") : "\n    ") << elements[i];
        if (!oneLine) out << ",";
    }
    out << (oneLine ? "]\n" : "\n]\n");
}

// The settings a new effect of the plug-in gets.
std::vector<uint8_t> Defaults(TPlugin* plugin) {
    // At least 8 zeroed bytes, even for a smaller settingsSize, filled by newdata when the plug-in
    // has one.
    const int32_t size = plugin->info.settingsSize;
    std::vector<uint8_t> bytes(static_cast<size_t>(size > 8 ? size : 8), 0);
    if (plugin->newdata) plugin->newdata(reinterpret_cast<PluginSettings*>(bytes.data()));
    return bytes;
}

bool SameBytes(const SchemaField& field, const uint8_t* a, const uint8_t* b) {
    // Compares each element's ElementSize bytes at offset + i × stride, so bytes between elements
    // are not compared.
    const int32_t size = ElementSize(field.type);
    for (int32_t i = 0; i < field.count; ++i) {
        const size_t at = static_cast<size_t>(field.offset) + static_cast<size_t>(i) * field.stride;
        if (std::memcmp(a + at, b + at, static_cast<size_t>(size)) != 0) return false;
    }
    return true;
}

// A field of a group ("sprite3.x0" is of "sprite3") whose every field holds
// the plug-in's defaults: the text leaves the whole group out.
bool InDefaultGroup(const SettingsSchema& schema, const SchemaField& field, const uint8_t* bytes,
                    const std::vector<uint8_t>& defaults) {
    // The group prefix keeps its dot, so "sprite3." never matches "sprite30.x". A field without a
    // dot is never in a group, so it is always written.
    const size_t dot = field.name.find('.');
    if (dot == std::string::npos) return false;
    const std::string group = field.name.substr(0, dot + 1);
    for (const SchemaField& member : schema.fields)
        if (member.name.compare(0, group.size(), group) == 0 &&
            !SameBytes(member, bytes, defaults.data()))
            return false;
    return true;
}

std::string Hex(const uint8_t* bytes, int32_t size) {
    // Writes lowercase digits, two per byte, high nibble first; the reader accepts either case.
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(static_cast<size_t>(size) * 2);
    for (int32_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// What writing a plug-in's settings needs, found once per plug-in.
struct PluginFields {
    // Built once per plug-in: the schema, plus one newdata call for the defaults.
    explicit PluginFields(TPlugin* p)
        : plugin(p), schema(SettingsSchema::For(p)), defaults(Defaults(p)) {}
    TPlugin* plugin;
    SettingsSchema schema;
    std::vector<uint8_t> defaults;
};

// The settings by field name, or as hex when the plug-in does not describe
// them.
void WriteSettings(std::ostream& out, const PluginFields& fields, const uint8_t* bytes) {
    if (!fields.schema.Described()) {
        // The plug-in's part; the two leading words are the host's.
        out << "settings = \"" << Hex(bytes + 8, fields.plugin->info.settingsSize - 8) << "\"\n";
        return;
    }
    // Fields are written in schema order, each group left out only when all its members hold the
    // defaults.
    for (const SchemaField& field : fields.schema.fields)
        if (!InDefaultGroup(fields.schema, field, bytes, fields.defaults))
            WriteField(out, bytes, field);
}

}  // namespace

std::string WriteSettingsText(TPlugin* plugin, const uint8_t* settings) {
    // Builds a fresh PluginFields on every call, so the schema and defaults are found anew each
    // time.
    std::ostringstream out;
    WriteSettings(out, PluginFields(plugin), settings);
    return out.str();
}

const char* BlendModeName(int32_t mode) {
    static const char* const kNames[] = {"mix", "add", "multiply", "subtract", "xor"};
    // Null outside 0 to 4, which is the range the reader's loop over mode names covers.
    return mode >= 0 && mode < 5 ? kNames[mode] : nullptr;
}

std::string WriteSequenceText(const TSequence& sequence, const std::vector<TextPicture>& pictures) {
    // Writes a fixed order: header comment, version, rate, track count, tempo, markers, pictures,
    // then each track with its effects. The track count makes every track exist on reading, even
    // tracks listed with no effects.
    std::ostringstream out;
    // The comments the text came with stand where they stood.
    if (sequence.headerComment.empty())
        out << "# A Candlewheel sequence in text form; `cwtool build` makes the sequence file.\n";
    else
        out << sequence.headerComment;
    // The reader accepts only version 4.
    out << "version = 4\n";
    out << "rate = " << Number(sequence.rate) << "  "
        << (sequence.rateComment.empty() ? "# timeline units per millisecond"
                                         : sequence.rateComment)
        << "\n";
    out << "tracks = " << sequence.trackCount << "\n";
    if (sequence.tempo.bpm > 0) {
        out << "\n[tempo]  # the editor's beat grid\n";
        const double bpm = sequence.tempo.bpm;
        // A whole bpm is printed as an integer, e.g. 120.0 as "bpm = 120"; the reader accepts
        // integers there.
        if (bpm == std::floor(bpm) && bpm < 1e9)
            out << "bpm = " << static_cast<int64_t>(bpm) << "\n";
        else
            out << "bpm = " << Number(bpm) << "\n";
        out << "beats_per_bar = " << sequence.tempo.beatsPerBar << "\n";
        out << "first_beat = " << sequence.tempo.firstBeat << "  # timeline position\n";
    }
    for (const SequenceMarker& marker : sequence.markers)
        out << "\n[[marker]]\nname = " << Quoted(marker.name) << "\nposition = " << marker.position
            << "\n";
    for (const TextPicture& picture : pictures) {
        out << "\n[[picture]]\nname = " << Quoted(picture.name) << "\n";
        if (!picture.file.empty()) out << "file = " << Quoted(picture.file) << "\n";
    }
    std::map<const TPlugin*, PluginFields> plugins;
    int32_t trackNumber = 0;
    for (const TTrack* track = sequence.firstTrack; track; track = track->next) {
        // A kept track comment already ends with its newline. The trailing number counts tracks
        // from 1.
        out << "\n" << track->comment << "[[track]]  # " << ++trackNumber << "\n";
        if (!track->name.empty()) out << "name = " << Quoted(track->name) << "\n";
        for (const TEffect* effect = track->firstEffect; effect; effect = effect->next) {
            TPlugin* plugin = effect->plugin;
            // Effects without a plug-in or settings are left out of the text.
            if (!plugin || !effect->settings) continue;
            out << "\n" << effect->comment << "[[track.effect]]\n";
            out << "plugin = " << Quoted(plugin->info.name) << "\n";
            out << "start = " << effect->start << "\n";
            out << "end = " << effect->end << "\n";
            // true and false for 1 and 0, any other value as a number, matching what Switch reads.
            out << "enabled = "
                << (effect->enabled == 1   ? "true"
                    : effect->enabled == 0 ? "false"
                                           : std::to_string(effect->enabled))
                << "\n";
            const char* blend = BlendModeName(effect->blendMode);
            out << "blend = " << (blend ? Quoted(blend) : std::to_string(effect->blendMode))
                << "\n";
            out << "opacity = " << effect->opacity << "\n";
            auto found = plugins.find(plugin);
            if (found == plugins.end()) found = plugins.emplace(plugin, PluginFields(plugin)).first;
            // Only the described form gets a settings table header. The hex form is a plain
            // "settings" key of the effect table itself.
            if (found->second.schema.Described()) out << "\n[track.effect.settings]\n";
            WriteSettings(out, found->second, reinterpret_cast<const uint8_t*>(effect->settings));
        }
    }
    return out.str();
}
