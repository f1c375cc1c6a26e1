// A plug-in's settings block described field by field, from the plug-in's
// optional description export; read and written element by element.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plugin_interface/settings_fields.h"

class TPlugin;

struct SchemaField {
    std::string name;
    int32_t offset = 0;
    int32_t type = 0;
    int32_t count = 1;
    int32_t stride = 0;  // bytes between elements, never 0 here
    double lower = 0;
    double upper = 0;
    double defaultValue = 0;
    std::vector<std::pair<int32_t, std::string>> values;  // enumerations: value, name
    std::string description;

    // The name of an enumeration value, or empty.
    std::string ValueName(int32_t value) const;
    // Finds an enumeration value by name.
    bool ValueByName(const std::string& text, int32_t* value) const;
};

class SettingsSchema {
public:
    // The plug-in's description; not described when it has none or the one
    // it has does not fit its settings block (why, in *problem).
    static SettingsSchema For(TPlugin* plugin, std::string* problem = nullptr);
    // Builds a schema from a table; false (why, in *problem) when a field does
    // not fit settingsSize bytes, has an unknown type or repeats a name.
    bool Build(const SettingsField* fields, int32_t count, int32_t settingsSize,
               std::string* problem);

    // False when the plug-in gives no (usable) description.
    bool Described() const { return described; }
    const SchemaField* Find(const std::string& name) const;

    std::vector<SchemaField> fields;
    bool described = false;
};

// Bytes one element of the type takes, 0 for an unknown type.
int32_t ElementSize(int32_t type);

// An element's value as a number (integers, colours, enumerations, booleans).
int64_t ReadInteger(const uint8_t* settings, const SchemaField& field, int32_t index);
double ReadFloat(const uint8_t* settings, const SchemaField& field, int32_t index);
std::string ReadFileName(const uint8_t* settings, const SchemaField& field, int32_t index);
// A colour element's value as 0xAARRGGBB, and such a value in the order the
// field's type stores (SETTINGS_FIELD_COLOUR_BGR keeps red in the low byte).
uint32_t ColourAsRgb(uint32_t stored, int32_t type);
uint32_t ColourAsStored(uint32_t rgb, int32_t type);
void WriteInteger(uint8_t* settings, const SchemaField& field, int32_t index, int64_t value);
void WriteFloat(uint8_t* settings, const SchemaField& field, int32_t index, double value);
void WriteFileName(uint8_t* settings, const SchemaField& field, int32_t index,
                   const std::string& value);
