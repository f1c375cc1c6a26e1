// Reads the text form of a sequence into a fresh sequence.
#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

#include "player/plugin_host/plugin.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/sequence.h"
#include "sequence_text.h"
#include "settings_schema.h"

namespace {

// Upper bound for the "tracks" key. The reader appends tracks up to the declared count, so this
// caps how many tracks it creates.
constexpr int64_t kMaxTracks = 256;
// Cap on [[marker]] entries. It is checked before any marker is read, so an oversized list is
// refused whole.
constexpr size_t kMaxMarkers = 100000;
// Limit in bytes, not characters, for track and marker names, checked by Name. A name of exactly
// 256 bytes passes.
constexpr size_t kMaxNameBytes = 256;

// The comment lines the text form keeps: before the first key, after the
// rate, and before each [[track]] and [[track.effect]] line (by its line).
struct TextComments {
    // The comment block before the first key. Blank lines inside it are kept, and leading blank
    // lines are trimmed.
    std::string header;
    // The trailing part of the top-level rate line, from its '#' to the line end, e.g. "# units"
    // from "rate = 1.5  # units".
    std::string rate;
    // Keyed by the 1-based number of the [[track]] or [[track.effect]] header line, so
    // CommentBefore can match it against the parsed node's starting line.
    std::map<int64_t, std::string> before;
};

// Strips spaces, tabs and carriage returns from both ends, so CRLF text is judged like LF text. An
// all-blank line gives an empty view.
std::string_view Trimmed(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

// A table header without the spaces TOML allows inside its brackets.
std::string HeaderName(std::string_view line) {
    std::string name;
    // Stops at '#' so a trailing comment is dropped, and removes every space and tab, e.g. "[[
    // track ]]  # 2" gives "[[track]]".
    for (char c : line) {
        if (c == '#') break;
        if (c != ' ' && c != '\t') name += c;
    }
    return name;
}

// A line-by-line scan of the raw text, separate from the parser, because the parsed table keeps no
// comments. Comment lines accumulate in block. Each key or header line either claims the block
// (track and effect headers) or discards it. Line numbers start at 1 to match the parser's.
TextComments CollectComments(std::string_view text) {
    TextComments comments;
    std::string block;
    bool keySeen = false;
    bool inTable = false;
    int64_t number = 0;
    size_t at = 0;
    while (at < text.size()) {
        const size_t newline = text.find('\n', at);
        const size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::string_view line = text.substr(at, end - at);
        // On a last line without a newline this steps past the end, which ends the loop.
        at = end + 1;
        ++number;
        const std::string_view content = Trimmed(line);
        if (content.empty()) {
            // Blank lines join a block only once it has started, so blank lines between a comment
            // and its header are kept. Before the first key they are always kept, so the header
            // keeps the gaps between its paragraphs.
            if (!block.empty() || !keySeen) block += "\n";
            continue;
        }
        if (content[0] == '#') {
            // The untrimmed line is kept, so the comment's indentation survives a round trip.
            block += std::string(line) + "\n";
            continue;
        }
        // The first line that is neither blank nor a comment ends the header block.
        if (!keySeen) {
            // Blank lines before the first comment are not part of it.
            const size_t first = block.find_first_not_of('\n');
            comments.header = first == std::string::npos ? std::string() : block.substr(first);
            keySeen = true;
            block.clear();  // the header's, not the first table's
        }
        const std::string name = HeaderName(content);
        // After any table header, a later "rate" key belongs to a table and is not taken as the
        // top-level rate.
        if (content[0] == '[') inTable = true;
        // Only these two header forms keep a comment. A comment before any other key or table is
        // discarded by the clear below.
        if (name == "[[track]]" || name == "[[track.effect]]") {
            if (!block.empty()) comments.before[number] = block;
        } else if (!inTable && HeaderName(content.substr(0, content.find('='))) == "rate") {
            const size_t hash = content.find('#');
            if (hash != std::string_view::npos) comments.rate = std::string(content.substr(hash));
        }
        // Any key or header ends the block, so a comment attaches only to a header it directly
        // precedes.
        block.clear();
    }
    return comments;
}

// Matches the node's starting line against the header lines CollectComments recorded. No match
// gives an empty comment.
std::string CommentBefore(const TextComments& comments, const toml::node& node) {
    const auto found = comments.before.find(node.source().begin.line);
    return found == comments.before.end() ? std::string() : found->second;
}

// A refusal: where in the text and what.
struct Refusal {
    // Thrown as an exception and caught in ReadSequenceText, which turns it into "source:line:
    // what".
    int64_t line = 0;
    std::string what;
};

int64_t LineOf(const toml::node& node) {
    return node.source().begin.line;
}

// Being noreturn lets callers end with Refuse in place of a return, as Switch does after its last
// check.
[[noreturn]] void Refuse(const toml::node& node, const std::string& what) {
    throw Refusal{LineOf(node), what};
}

// value_exact takes only a TOML integer, so 3.0 or "3" is refused. The range is inclusive, e.g.
// opacity 300 against 0 to 255 gives "opacity: 300 is outside 0 to 255".
int64_t Integer(const toml::node& node, const std::string& name, int64_t lower, int64_t upper) {
    const auto value = node.value_exact<int64_t>();
    if (!value) Refuse(node, name + ": an integer is wanted");
    if (*value < lower || *value > upper)
        Refuse(node, name + ": " + std::to_string(*value) + " is outside " + std::to_string(lower) +
                         " to " + std::to_string(upper));
    return *value;
}

std::string String(const toml::node& node, const std::string& name) {
    const auto value = node.value_exact<std::string>();
    if (!value) Refuse(node, name + ": a string is wanted");
    return *value;
}

// A boolean, or an integer for the stored values that are neither 0 nor 1.
int64_t Switch(const toml::node& node, const std::string& name) {
    if (const auto flag = node.value_exact<bool>()) return *flag ? 1 : 0;
    // Other integers are kept as they are, within the int32 range. The writer prints values other
    // than 0 and 1 as numbers, so they read back.
    if (node.is_integer())
        return Integer(node, name, std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<int32_t>::max());
    Refuse(node, name + ": true or false is wanted");
}

std::string Bound(double value) {
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<int64_t>(value));
    return std::to_string(value);
}

// Accepts 7 characters ("#RRGGBB") or 9 ("#AARRGGBB", which the writer emits when the top byte is
// set), in either letter case. The digits are parsed as one value, and ColourAsStored then gives
// it the field type's stored order.
int64_t Colour(const toml::node& node, const std::string& name, int32_t type) {
    const std::string text = String(node, name + " (\"#RRGGBB\")");
    const bool lengthOk = text.size() == 7 || text.size() == 9;
    if (!lengthOk || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        Refuse(node, name + ": \"" + text + "\" is not a colour \"#RRGGBB\"");
    return ColourAsStored(static_cast<uint32_t>(std::stoul(text.substr(1), nullptr, 16)), type);
}

// Enums given as strings are looked up by name. Numeric enums, and every type the switch does not
// return for, fall to the integer path. That path's schema bounds are rounded inward, e.g. 0.5 to
// 9.9 becomes 1 to 9.
void SetElement(uint8_t* settings, const SchemaField& field, int32_t index, const toml::node& node,
                const std::string& name) {
    switch (field.type) {
        case SETTINGS_FIELD_FILE_NAME: {
            const std::string text = String(node, name);
            // The name must be shorter than the slot, so the slot keeps room for a terminating
            // NUL.
            if (text.size() >= PLUGIN_FILE_SLOT_SIZE)
                Refuse(node, name + ": a file name of at most 255 bytes is wanted");
            // An embedded NUL would cut the name short when the slot is read back with strnlen.
            if (text.find('\0') != std::string::npos) Refuse(node, name + ": NUL in a file name");
            WriteFileName(settings, field, index, text);
            return;
        }
        case SETTINGS_FIELD_FLOAT: {
            const auto value = node.value<double>();
            // value<double> also converts integers, so 1 is accepted for a float field. is_number
            // refuses every other kind of node.
            if (!value || !node.is_number()) Refuse(node, name + ": a number is wanted");
            // Written negated so that NaN, for which every comparison is false, is refused too.
            if (!(*value >= field.lower && *value <= field.upper))
                Refuse(node, name + ": " + std::to_string(*value) + " is outside " +
                                 Bound(field.lower) + " to " + Bound(field.upper));
            WriteFloat(settings, field, index, *value);
            return;
        }
        case SETTINGS_FIELD_COLOUR:
        case SETTINGS_FIELD_COLOUR_BGR:
            WriteInteger(settings, field, index, Colour(node, name, field.type));
            return;
        case SETTINGS_FIELD_BOOL:
            WriteInteger(settings, field, index, Switch(node, name));
            return;
        case SETTINGS_FIELD_ENUM:
            if (node.is_string()) {
                int32_t value = 0;
                const std::string text = String(node, name);
                if (!field.ValueByName(text, &value)) {
                    std::string names;
                    for (const auto& named : field.values)
                        names += (names.empty() ? "" : ", ") + named.second;
                    Refuse(node, name + ": \"" + text + "\" is not one of " + names);
                }
                WriteInteger(settings, field, index, value);
                return;
            }
            break;
        default:
            break;
    }
    // ceil and floor round the double bounds inward, keeping the integer range inside the schema's
    // range.
    const int64_t lower = static_cast<int64_t>(std::ceil(field.lower));
    const int64_t upper = static_cast<int64_t>(std::floor(field.upper));
    WriteInteger(settings, field, index, Integer(node, name, lower, upper));
}

void SetField(uint8_t* settings, const SchemaField& field, const toml::node& node) {
    // Scalar fields take the node directly. Fields with a count above 1 need an array of exactly
    // count elements, each named "name[i]" in messages.
    if (field.count == 1) {
        SetElement(settings, field, 0, node, field.name);
        return;
    }
    const toml::array* array = node.as_array();
    if (!array || array->size() != static_cast<size_t>(field.count))
        Refuse(node,
               field.name + ": an array of " + std::to_string(field.count) + " values is wanted");
    for (int32_t i = 0; i < field.count; ++i)
        SetElement(settings, field, i, *array->get(static_cast<size_t>(i)),
                   field.name + "[" + std::to_string(i) + "]");
}

// Settings fields by their dotted names ("sprite3.keyX" is a nested table).
void Flatten(const toml::table& table, const std::string& prefix,
             std::vector<std::pair<std::string, const toml::node*>>* out) {
    // Recurses into nested tables, producing dotted names in table order. Arrays are leaves, so an
    // array field is matched whole.
    for (const auto& [key, node] : table) {
        const std::string name = prefix + std::string(key.str());
        if (const toml::table* inner = node.as_table())
            Flatten(*inner, name + ".", out);
        else
            out->emplace_back(name, &node);
    }
}

void SetHexSettings(uint8_t* settings, int32_t size, const toml::node& node) {
    // Wants exactly two digits per byte, e.g. 4 bytes need 8 digits. Each pair is checked before
    // stoul, so a sign or a space never passes as a digit.
    const std::string text = String(node, "settings");
    if (text.size() != static_cast<size_t>(size) * 2)
        Refuse(node, "settings: " + std::to_string(size) + " bytes (" + std::to_string(size * 2) +
                         " hex digits) are wanted");
    for (int32_t i = 0; i < size; ++i) {
        const std::string pair = text.substr(static_cast<size_t>(i) * 2, 2);
        if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            Refuse(node, "settings: \"" + pair + "\" is not a hex byte");
        settings[i] = static_cast<uint8_t>(std::stoul(pair, nullptr, 16));
    }
}

void CheckKeys(const toml::table& table, std::initializer_list<const char*> known,
               const std::string& where) {
    // Every key must be in the list. The first unknown key is refused at its own line.
    for (const auto& [key, node] : table) {
        bool found = false;
        for (const char* k : known) found = found || key.str() == k;
        if (!found) Refuse(node, "unknown " + where + " \"" + std::string(key.str()) + "\"");
    }
}

const toml::node& Required(const toml::table& table, const char* key, const toml::node& owner) {
    // A missing key has no node of its own, so the refusal points at the owning table's line.
    const toml::node* node = table.get(key);
    if (!node) Refuse(owner, std::string("\"") + key + "\" is missing");
    return *node;
}

int32_t PluginIndex(TPluginManager* manager, const std::string& name) {
    // A linear search by exact name. A null manager and empty slots are skipped, the first match
    // wins, and -1 means no plug-in has the name.
    for (int32_t i = 0; manager && i < manager->count; ++i)
        if (manager->plugins[i] && name == manager->plugins[i]->info.name) return i;
    return -1;
}

void ReadEffect(const toml::table& table, TTrack* track, TPluginManager* manager,
                std::map<const TPlugin*, SettingsSchema>* schemas, SequenceTextFiles* files,
                const TextComments& comments) {
    // Validates the keys, resolves the plug-in, and builds the effect. It then fills the effect's
    // header fields, then its settings as hex or by field, and records the pictures its file-name
    // slots name before linking it into the track. A refusal before release lets the unique_ptr
    // free the effect.
    CheckKeys(table, {"plugin", "start", "end", "enabled", "blend", "opacity", "settings"},
              "effect key");
    const toml::node& pluginNode = Required(table, "plugin", table);
    const std::string pluginName = String(pluginNode, "plugin");
    const int32_t index = PluginIndex(manager, pluginName);
    if (index < 0) Refuse(pluginNode, "plugin: no plug-in is named \"" + pluginName + "\"");
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    const auto start = Integer(Required(table, "start", table), "start", kMin, kMax);
    const auto end = Integer(Required(table, "end", table), "end", kMin, kMax);
    // Without a "blend" key the mode is 0, the first named mode ("mix").
    int64_t blend = 0;
    if (const toml::node* node = table.get("blend")) {
        if (node->is_string()) {
            const std::string name = String(*node, "blend");
            // -1 marks "not found"; the loop then compares the name against each of the five
            // names.
            blend = -1;
            for (int32_t mode = 0; mode < 5; ++mode)
                if (name == BlendModeName(mode)) blend = mode;
            if (blend < 0)
                Refuse(*node,
                       "blend: \"" + name + "\" is not one of mix, add, multiply, subtract, xor");
        } else {
            // A numeric blend accepts any int32, so modes beyond the named five survive, as the
            // writer prints unnamed modes as numbers.
            blend = Integer(*node, "blend", kMin, kMax);
        }
    }
    const toml::node* enabled = table.get("enabled");
    const toml::node* opacity = table.get("opacity");

    // Owned here until it joins its track.
    auto effect = std::make_unique<TEffect>(track);
    effect->BindPlugin(manager, index);
    // Without settings the effect cannot be filled, so it is refused at the plug-in line.
    if (!effect->settings) Refuse(pluginNode, "plugin: no settings for \"" + pluginName + "\"");
    effect->start = static_cast<int32_t>(start);
    effect->end = static_cast<int32_t>(end);
    // enabled defaults to 1 and opacity to 255.
    effect->enabled = enabled ? static_cast<int32_t>(Switch(*enabled, "enabled")) : 1;
    effect->opacity = opacity ? static_cast<int32_t>(Integer(*opacity, "opacity", 0, 255)) : 255;
    effect->blendMode = static_cast<int32_t>(blend);
    effect->comment = CommentBefore(comments, table);
    TPlugin* plugin = effect->plugin;
    auto* bytes = reinterpret_cast<uint8_t*>(effect->settings);
    // Where each file-name slot was set, for messages about its picture.
    std::map<int64_t, std::pair<int64_t, std::string>> slotSources;
    if (const toml::node* settings = table.get("settings")) {
        // The schema of each plug-in is built once and shared by every effect of that plug-in in
        // the document.
        auto found = schemas->find(plugin);
        if (found == schemas->end())
            found = schemas->emplace(plugin, SettingsSchema::For(plugin)).first;
        const SettingsSchema& schema = found->second;
        if (settings->is_string()) {
            // The hex covers only the bytes after the first 8, as the writer writes it. Settings
            // not given keep what BindPlugin left in them.
            SetHexSettings(bytes + 8, plugin->info.settingsSize - 8, *settings);
        } else if (const toml::table* fields = settings->as_table()) {
            // The by-field form needs a schema that describes the plug-in's settings.
            if (!schema.Described())
                Refuse(*settings, "settings: " + pluginName +
                                      " does not describe its settings; give them as hex");
            std::vector<std::pair<std::string, const toml::node*>> named;
            Flatten(*fields, "", &named);
            for (const auto& [name, node] : named) {
                const SchemaField* field = schema.Find(name);
                // Each dotted name must match a schema field. Fields not named keep their bound
                // values.
                if (!field)
                    Refuse(*node, "settings: " + pluginName + " has no field \"" + name + "\"");
                SetField(bytes, *field, *node);
                // Records each file-name element's line and display name by byte offset, e.g.
                // count 2, offset 8, stride 256 gives keys 8 and 264, so picture uses below can
                // report where a slot was set.
                if (field->type == SETTINGS_FIELD_FILE_NAME)
                    for (int32_t i = 0; i < field->count; ++i)
                        slotSources[field->offset + int64_t{i} * field->stride] = {
                            LineOf(*node),
                            field->count == 1 ? name : name + "[" + std::to_string(i) + "]"};
            }
        } else {
            Refuse(*settings, "settings: a table of fields or a hex string is wanted");
        }
    }
    // Picture slot i starts at 8 + slot size × i, and the loop stops at the first slot that would
    // pass the settings' end. Non-empty slots are recorded however they were filled. Slots not set
    // by a field fall back to the effect table's line.
    for (int32_t i = 0; i < plugin->info.pictureSlots; ++i) {
        const int64_t offset = 8 + int64_t{PLUGIN_FILE_SLOT_SIZE} * i;
        if (offset + PLUGIN_FILE_SLOT_SIZE > plugin->info.settingsSize) break;
        const char* slot = reinterpret_cast<const char*>(bytes + offset);
        // strnlen keeps the read inside the slot even when it has no terminating NUL.
        const std::string name(slot, strnlen(slot, PLUGIN_FILE_SLOT_SIZE));
        if (name.empty()) continue;
        const auto source = slotSources.find(offset);
        files->uses.push_back(
            {name, source != slotSources.end() ? source->second.first : LineOf(table),
             source != slotSources.end() ? source->second.second
                                         : "settings (picture slot " + std::to_string(i) + ")"});
    }
    // As a loaded effect: initialised before its first frame.
    effect->settings->changed = 1;
    effect->settings->reserved = 0;
    // Ownership passes to the track only after every check has passed, so a refused effect never
    // joins it.
    TEffect* placed = effect.release();
    // The effect is inserted after the one EffectBefore returns for its start, so placement
    // follows start rather than listing order.
    placed->InsertAfter(track->EffectBefore(placed->start));
    placed->Fit();
}

std::string Name(const toml::node& node, const std::string& what) {
    // The limit counts bytes, so a multi-byte UTF-8 name reaches it with fewer characters.
    std::string name = String(node, what);
    if (name.size() > kMaxNameBytes)
        Refuse(node, what + ": at most " + std::to_string(kMaxNameBytes) + " bytes");
    return name;
}

void ReadTempo(const toml::table& root, TSequence* sequence) {
    // The tempo table is optional. When it is present, bpm is required, and absent beats_per_bar
    // or first_beat keep SequenceTempo's defaults. The sequence's tempo is set only after every
    // check.
    const toml::node* node = root.get("tempo");
    if (!node) return;
    const toml::table* table = node->as_table();
    if (!table) Refuse(*node, "tempo: a table is wanted");
    CheckKeys(*table, {"bpm", "beats_per_bar", "first_beat"}, "tempo key");
    const toml::node& bpm = Required(*table, "bpm", *node);
    const auto value = bpm.value<double>();
    // value<double> accepts an integer bpm such as 120. isfinite refuses the inf and nan that TOML
    // allows.
    if (!bpm.is_number() || !value || !std::isfinite(*value) || *value < 1 || *value > 1000)
        Refuse(bpm, "bpm: beats per minute from 1 to 1000 are wanted");
    SequenceTempo tempo;
    tempo.bpm = *value;
    if (const toml::node* beats = table->get("beats_per_bar"))
        tempo.beatsPerBar = static_cast<int32_t>(Integer(*beats, "beats_per_bar", 1, 64));
    if (const toml::node* first = table->get("first_beat"))
        tempo.firstBeat = static_cast<int32_t>(
            Integer(*first, "first_beat", 0, std::numeric_limits<int32_t>::max()));
    sequence->tempo = tempo;
}

void ReadMarkers(const toml::table& root, TSequence* sequence) {
    // Markers are appended, then stable-sorted by position, so equal positions keep text order,
    // e.g. A at 50, B at 10, C at 50 gives B, A, C.
    const toml::node* node = root.get("marker");
    if (!node) return;
    const toml::array* array = node->as_array();
    if (!array) Refuse(*node, "marker: [[marker]] tables are wanted");
    if (array->size() > kMaxMarkers)
        Refuse(*node, "marker: at most " + std::to_string(kMaxMarkers) + " markers");
    for (const toml::node& item : *array) {
        const toml::table* table = item.as_table();
        if (!table) Refuse(item, "marker: a table is wanted");
        CheckKeys(*table, {"name", "position"}, "marker key");
        SequenceMarker marker;
        // The name is optional and stays SequenceMarker's default when absent.
        if (const toml::node* name = table->get("name")) marker.name = Name(*name, "name");
        marker.position =
            static_cast<int32_t>(Integer(Required(*table, "position", item), "position", 0,
                                         std::numeric_limits<int32_t>::max()));
        sequence->markers.push_back(marker);
    }
    std::stable_sort(
        sequence->markers.begin(), sequence->markers.end(),
        [](const SequenceMarker& a, const SequenceMarker& b) { return a.position < b.position; });
}

void ReadDocument(const toml::table& root, TPluginManager* manager, TSequence* sequence,
                  SequenceTextFiles* files, const TextComments& comments) {
    CheckKeys(root, {"version", "rate", "tracks", "tempo", "marker", "picture", "track"}, "key");
    // Only version 4 is accepted; a text without a version key is read as well.
    if (const toml::node* version = root.get("version")) Integer(*version, "version", 4, 4);
    if (const toml::node* rate = root.get("rate")) {
        const auto value = rate->value<double>();
        // The rate is stored as a float, so it must be positive, finite and within float range,
        // e.g. 1e39 is refused.
        if (!rate->is_number() || !value || !std::isfinite(*value) || *value <= 0 ||
            *value > std::numeric_limits<float>::max())
            Refuse(*rate, "rate: a positive number of timeline units per millisecond is wanted");
        sequence->rate = static_cast<float>(*value);
    }
    // Four tracks when "tracks" is absent. The loop only appends, so tracks already in the
    // sequence are never removed.
    int64_t trackCount = 4;
    if (const toml::node* tracks = root.get("tracks"))
        trackCount = Integer(*tracks, "tracks", 0, kMaxTracks);
    while (sequence->trackCount < trackCount) sequence->AppendTrack();
    ReadTempo(root, sequence);
    ReadMarkers(root, sequence);

    // Each picture needs a name. The file is optional, and the line is kept for messages about the
    // picture.
    if (const toml::node* list = root.get("picture")) {
        const toml::array* array = list->as_array();
        if (!array) Refuse(*list, "picture: [[picture]] tables are wanted");
        for (const toml::node& item : *array) {
            const toml::table* table = item.as_table();
            if (!table) Refuse(item, "picture: a table is wanted");
            CheckKeys(*table, {"name", "file"}, "picture key");
            TextPicture picture;
            picture.name = String(Required(*table, "name", item), "name");
            if (const toml::node* file = table->get("file")) picture.file = String(*file, "file");
            picture.line = LineOf(item);
            files->pictures.push_back(picture);
        }
    }
    const toml::node* list = root.get("track");
    if (!list) return;
    const toml::array* tracks = list->as_array();
    if (!tracks) Refuse(*list, "track: [[track]] tables are wanted");
    // More [[track]] tables than declared tracks are refused. Fewer are allowed, and the rest stay
    // empty. This also keeps the track pointer non-null in the loop below.
    if (static_cast<int64_t>(tracks->size()) > sequence->trackCount)
        Refuse(*list, "track: " + std::to_string(tracks->size()) + " tracks listed, " +
                          std::to_string(sequence->trackCount) + " declared");
    // One schema cache serves every effect in the document.
    std::map<const TPlugin*, SettingsSchema> schemas;
    TTrack* track = sequence->firstTrack;
    for (const toml::node& item : *tracks) {
        const toml::table* table = item.as_table();
        if (!table) Refuse(item, "track: a table is wanted");
        CheckKeys(*table, {"name", "effect"}, "track key");
        track->comment = CommentBefore(comments, item);
        if (const toml::node* name = table->get("name")) track->name = Name(*name, "name");
        if (const toml::node* effects = table->get("effect")) {
            const toml::array* array = effects->as_array();
            if (!array) Refuse(*effects, "effect: [[track.effect]] tables are wanted");
            for (const toml::node& effect : *array) {
                const toml::table* fields = effect.as_table();
                if (!fields) Refuse(effect, "effect: a table is wanted");
                ReadEffect(*fields, track, manager, &schemas, files, comments);
            }
        }
        // [[track]] tables map to the sequence's tracks in list order, starting at the first
        // track.
        track = track->next;
    }
}

// The line of the first byte above 127 that stands outside a string or a
// comment, or 0. TOML allows none there, and toml++ 3.3's check of such a
// character for whitespace reaches undefined behaviour for some of them, so
// they are refused before it sees them.
int64_t StrayNonAsciiLine(std::string_view text) {
    int64_t line = 1;
    size_t i = 0;
    auto startsWith = [&](const char* quote) { return text.substr(i, 3) == quote; };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (startsWith("\"\"\"") || startsWith("'''")) {
            const std::string_view quote = text.substr(i, 3);
            const bool basic = quote[0] == '"';
            for (i += 3; i < text.size() && text.substr(i, 3) != quote; ++i) {
                // An escaped character is skipped so that \""" does not close a basic string. An
                // escaped newline is still counted by the next check.
                if (basic && text[i] == '\\' && i + 1 < text.size()) ++i;
                if (text[i] == '\n') ++line;
            }
            // Moves past the closing delimiter. An unclosed string leaves the index beyond the
            // end, which ends the scan.
            i += 3;
        } else if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != c && text[i] != '\n'; ++i)
                if (c == '"' && text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\n') ++i;
            // Consumes the closing quote. An unclosed string stops at the newline, which the outer
            // loop counts.
            if (i < text.size() && text[i] == c) ++i;
        } else if (static_cast<unsigned char>(c) > 127) {
            return line;
        } else {
            ++i;
        }
    }
    return 0;
}

}  // namespace

bool ReadSequenceText(std::string_view text, const std::string& sourceName, TPluginManager* manager,
                      TSequence* sequence, SequenceTextFiles* files, std::string* error) {
    // The byte check runs before any parsing. Parse errors and refusals both become "source:line:
    // message" with false. A refused text may leave the sequence with the tracks, markers and
    // effects added before the refusal.
    if (const int64_t line = StrayNonAsciiLine(text)) {
        *error = sourceName + ":" + std::to_string(line) +
                 ": a character beyond ASCII outside a string or a comment";
        return false;
    }
    try {
        // Comments are collected from the raw text only after the parse succeeds, and header and
        // rate comments are set only once the whole document has been read.
        const toml::table root = toml::parse(text, std::string_view(sourceName));
        const TextComments comments = CollectComments(text);
        ReadDocument(root, manager, sequence, files, comments);
        sequence->headerComment = comments.header;
        sequence->rateComment = comments.rate;
        return true;
    } catch (const toml::parse_error& e) {
        *error = sourceName + ":" + std::to_string(e.source().begin.line) + ": " +
                 std::string(e.description());
    } catch (const Refusal& refusal) {
        *error = sourceName + ":" + std::to_string(refusal.line) + ": " + refusal.what;
    }
    return false;
}
