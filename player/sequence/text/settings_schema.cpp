/*
 * Turns a plug-in's settings description table into a checked list of SchemaField entries, and
 * reads and writes single elements of a raw settings block through those entries.
 * SettingsSchema::For looks up the plug-in's description export and calls it for a table and a
 * count. It hands both to Build, which checks every field against the plug-in's settings size
 * before accepting the schema. On the first bad field the list is emptied and described stays
 * false. The Read and Write helpers address element index of a field at offset plus index times
 * stride, so they depend on a field Build accepted and an index below its count.
 */
#include "settings_schema.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/dynlib/dynlib.h"
#include "player/plugin_host/plugin.h"

namespace {

// Build rejects a table longer than kMaxFields and a field whose count exceeds kMaxCount; an
// enumeration list longer than kMaxCount is dropped rather than rejected.
constexpr int32_t kMaxFields = 4096;
constexpr int32_t kMaxCount = 65536;

// Computed in size_t so the product cannot overflow int32: offset 16, stride 4, index 3 gives 28.
// Nothing is bounds-checked here; only Build's end check keeps valid indices inside the block.
size_t ElementOffset(const SchemaField& field, int32_t index) {
    return static_cast<size_t>(field.offset) +
           static_cast<size_t>(index) * static_cast<size_t>(field.stride);
}

}  // namespace

// The 0 for an unknown type is what makes Build reject the field.
int32_t ElementSize(int32_t type) {
    switch (type) {
        case SETTINGS_FIELD_INT32:
        case SETTINGS_FIELD_UINT32:
        case SETTINGS_FIELD_FLOAT:
        case SETTINGS_FIELD_COLOUR:
        case SETTINGS_FIELD_COLOUR_BGR:
        case SETTINGS_FIELD_ENUM:
        case SETTINGS_FIELD_BOOL:
            return 4;
        case SETTINGS_FIELD_INT16:
            return 2;
        case SETTINGS_FIELD_FILE_NAME:
            return PLUGIN_FILE_SLOT_SIZE;
        default:
            return 0;
    }
}

// Linear search; with duplicate numbers the first listed name wins, and an unlisted number gives
// an empty string.
std::string SchemaField::ValueName(int32_t value) const {
    for (const auto& [number, valueName] : values)
        if (number == value) return valueName;
    return {};
}

// *value is written only on a match; on false it keeps whatever it held.
bool SchemaField::ValueByName(const std::string& text, int32_t* value) const {
    for (const auto& [number, valueName] : values) {
        if (text == valueName) {
            *value = number;
            return true;
        }
    }
    return false;
}

SettingsSchema SettingsSchema::For(TPlugin* plugin, std::string* problem) {
    SettingsSchema schema;
    // No plug-in, no library or no export each give an undescribed schema without touching
    // *problem; only a table that fails Build reports a reason.
    if (!plugin || !plugin->library) return schema;
    auto describe = reinterpret_cast<SettingsFieldsProc>(
        FindExport(plugin->library, PLUGIN_SETTINGS_FIELDS_EXPORT));
    if (!describe) return schema;
    const SettingsField* fields = nullptr;
    const int32_t count = describe(&fields);
    std::string why;
    // The reason is prefixed with the plug-in's name and a colon.
    if (!schema.Build(fields, count, plugin->info.settingsSize, &why) && problem)
        *problem = std::string(plugin->info.name) + ": " + why;
    return schema;
}

bool SettingsSchema::Build(const SettingsField* table, int32_t count, int32_t settingsSize,
                           std::string* problem) {
    // Starting empty and undescribed means a failed Build never leaves fields from an earlier call
    // or a partly built list.
    fields.clear();
    described = false;
    // A null table is allowed only with count 0, which builds an empty but described schema.
    if ((!table && count != 0) || count < 0 || count > kMaxFields) {
        *problem = "the settings description is missing or too long";
        return false;
    }
    std::set<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        const SettingsField& in = table[i];
        SchemaField field;
        field.name = in.name ? in.name : "";
        const int32_t size = ElementSize(in.type);
        // A null name pointer becomes empty and is refused; insert's second is false when the name
        // was already seen, so repeats are refused too.
        if (field.name.empty() || !names.insert(field.name).second) {
            fields.clear();
            *problem = "field " + std::to_string(i) + " has no name or repeats one";
            return false;
        }
        // Offsets below 8 are refused, so the first 8 bytes of the block never belong to a field.
        // A stride of 0 means packed elements, and a nonzero stride smaller than the element is
        // refused.
        if (size == 0 || in.count < 1 || in.count > kMaxCount || in.offset < 8 ||
            (in.stride != 0 && in.stride < size)) {
            fields.clear();
            *problem = "field " + field.name + " has an unknown type, count or stride";
            return false;
        }
        field.offset = in.offset;
        field.type = in.type;
        field.count = in.count;
        field.stride = in.stride ? in.stride : size;
        // End is one past the last element's last byte, in 64 bits: an INT16 field at offset 8
        // with count 3 and stride 0 takes stride 2, so end is 8 + 2*2 + 2 = 14 and settingsSize
        // must be at least 14.
        const int64_t end = int64_t{in.offset} + int64_t{field.stride} * (in.count - 1) + size;
        if (end > settingsSize) {
            fields.clear();
            *problem = "field " + field.name + " runs past the settings block";
            return false;
        }
        field.lower = in.lower;
        field.upper = in.upper;
        field.defaultValue = in.defaultValue;
        field.description = in.description ? in.description : "";
        // Enumeration names are optional: a missing, empty or oversized list leaves values empty
        // without failing the field, and a null name becomes an empty string.
        if (in.values && in.valueCount > 0 && in.valueCount <= kMaxCount) {
            for (int32_t k = 0; k < in.valueCount; ++k)
                field.values.emplace_back(in.values[k].value,
                                          in.values[k].name ? in.values[k].name : "");
        }
        fields.push_back(std::move(field));
    }
    described = true;
    return true;
}

const SchemaField* SettingsSchema::Find(const std::string& name) const {
    for (const SchemaField& field : fields)
        if (field.name == name) return &field;
    return nullptr;
}

// INT16 is sign-extended, UINT32 and both colour types are zero-extended so 0xFFFFFFFF stays
// 4294967295, and every other type is read as signed 32-bit. memcpy sidesteps alignment of the
// element's address.
int64_t ReadInteger(const uint8_t* settings, const SchemaField& field, int32_t index) {
    const uint8_t* at = settings + ElementOffset(field, index);
    if (field.type == SETTINGS_FIELD_INT16) {
        int16_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    if (field.type == SETTINGS_FIELD_UINT32 || field.type == SETTINGS_FIELD_COLOUR ||
        field.type == SETTINGS_FIELD_COLOUR_BGR) {
        uint32_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    int32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The stored 4-byte float is widened to double.
double ReadFloat(const uint8_t* settings, const SchemaField& field, int32_t index) {
    float v;
    std::memcpy(&v, settings + ElementOffset(field, index), sizeof v);
    return v;
}

// strnlen caps the scan at the slot size, so a slot without a terminating zero yields all
// PLUGIN_FILE_SLOT_SIZE bytes.
std::string ReadFileName(const uint8_t* settings, const SchemaField& field, int32_t index) {
    const char* text = reinterpret_cast<const char*>(settings + ElementOffset(field, index));
    return std::string(text, strnlen(text, PLUGIN_FILE_SLOT_SIZE));
}

// Swaps the lowest and third bytes, keeping alpha and green: stored BGR 0x11223344 becomes
// 0x11443322. Every other type passes through unchanged.
uint32_t ColourAsRgb(uint32_t stored, int32_t type) {
    if (type != SETTINGS_FIELD_COLOUR_BGR) return stored;
    return (stored & 0xFF00FF00u) | (stored & 0xFF) << 16 | (stored >> 16 & 0xFF);
}

uint32_t ColourAsStored(uint32_t rgb, int32_t type) {
    // Swapping red and blue is its own inverse.
    return ColourAsRgb(rgb, type);
}

// INT16 keeps the low 16 bits; every other type stores the low 32 bits, so -1 and 0xFFFFFFFF write
// the same bytes. No lower or upper limit is applied here.
void WriteInteger(uint8_t* settings, const SchemaField& field, int32_t index, int64_t value) {
    uint8_t* at = settings + ElementOffset(field, index);
    if (field.type == SETTINGS_FIELD_INT16) {
        const auto v = static_cast<int16_t>(value);
        std::memcpy(at, &v, sizeof v);
        return;
    }
    const auto v = static_cast<uint32_t>(value);
    std::memcpy(at, &v, sizeof v);
}

// Narrowed to float, so precision beyond float's is lost.
void WriteFloat(uint8_t* settings, const SchemaField& field, int32_t index, double value) {
    const auto v = static_cast<float>(value);
    std::memcpy(settings + ElementOffset(field, index), &v, sizeof v);
}

// The whole slot is cleared first, then at most slot size minus one bytes are copied, so the
// stored name always ends in a zero and longer names are cut off.
void WriteFileName(uint8_t* settings, const SchemaField& field, int32_t index,
                   const std::string& value) {
    char* at = reinterpret_cast<char*>(settings + ElementOffset(field, index));
    std::memset(at, 0, PLUGIN_FILE_SLOT_SIZE);
    std::memcpy(at, value.data(), std::min<size_t>(value.size(), PLUGIN_FILE_SLOT_SIZE - 1));
}
