// Defines a library's settingsfields export over a table of its stored
// settings fields.
#pragma once

#include <cstddef>

#include "plugin_interface/plugin_interface.h"
#include "plugin_interface/settings_fields.h"
#include "plugins/common/plugin_frame.h"

// A field of one element or a fixed array (count > 1, elements stride bytes
// apart; 0: packed).
constexpr SettingsField Field(const char* name, size_t offset, int32_t type, double lower,
                              double upper, double defaultValue, const char* description,
                              int32_t count = 1, int32_t stride = 0) {
    return SettingsField{name,       static_cast<int32_t>(offset),
                         type,       count,
                         stride,     lower,
                         upper,      defaultValue,
                         nullptr,    0,
                         description};
}

// An enumeration over its named values.
template <size_t N>
constexpr SettingsField EnumField(const char* name, size_t offset,
                                  const SettingsEnumValue (&values)[N], double defaultValue,
                                  const char* description) {
    return SettingsField{name,
                         static_cast<int32_t>(offset),
                         SETTINGS_FIELD_ENUM,
                         1,
                         0,
                         static_cast<double>(values[0].value),
                         static_cast<double>(values[N - 1].value),
                         defaultValue,
                         values,
                         static_cast<int32_t>(N),
                         description};
}

// The export over a table, or over no fields at all.
#define DEFINE_SETTINGS_FIELDS(table, count)                                                     \
    extern "C" PLUGIN_EXPORT int32_t PLUGIN_NAME(settingsfields)(const SettingsField** fields) { \
        *fields = (table);                                                                       \
        return static_cast<int32_t>(count);                                                      \
    }
