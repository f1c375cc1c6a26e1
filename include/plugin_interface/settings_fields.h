/* Settings that describe themselves: an optional export beside the eight.
 *
 * A plug-in may export `settingsfields`, which hands out a table of the
 * stored fields of its settings block: what the text form of a sequence and
 * the editor show by name. The host never requires it; without it a plug-in's
 * settings are shown as bytes. Run-time handle fields are not listed, and the
 * stored layout is not changed by the description. */
#ifndef CANDLEWHEEL_SETTINGS_FIELDS_H
#define CANDLEWHEEL_SETTINGS_FIELDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The type of one element of a field. */
enum {
    SETTINGS_FIELD_INT32 = 1,      /* int32 */
    SETTINGS_FIELD_UINT32 = 2,     /* uint32 */
    SETTINGS_FIELD_FLOAT = 3,      /* 32-bit IEEE float */
    SETTINGS_FIELD_COLOUR = 4,     /* uint32 pixel 0x00RRGGBB */
    SETTINGS_FIELD_COLOUR_BGR = 5, /* uint32 colour 0x00BBGGRR */
    SETTINGS_FIELD_ENUM = 6,       /* int32, one of the named values */
    SETTINGS_FIELD_BOOL = 7,       /* int32, 0 off, anything else on */
    SETTINGS_FIELD_FILE_NAME = 8,  /* 256-byte NUL-terminated file-name slot */
    SETTINGS_FIELD_INT16 = 9       /* int16 */
};

typedef struct SettingsEnumValue {
    int32_t value;
    const char* name;
} SettingsEnumValue;

typedef struct SettingsField {
    const char* name; /* unique within the plug-in, e.g. "pictureFile" or "sprite3.keyX" */
    int32_t offset;   /* byte offset of the first element in the settings block */
    int32_t type;     /* SETTINGS_FIELD_* of each element */
    int32_t count;    /* 1, or the length of a fixed array */
    int32_t stride;   /* bytes from one element to the next; 0: the element's size */
    double lower;     /* bounds of each element, inclusive (not for file names) */
    double upper;
    double defaultValue;             /* each element's default (file names: empty) */
    const SettingsEnumValue* values; /* enumerations: the named values */
    int32_t valueCount;
    const char* description; /* one line */
} SettingsField;

/* Export "settingsfields": points *fields at the library's table (valid while
 * the library is loaded) and returns the number of fields. */
typedef int32_t (*SettingsFieldsProc)(const SettingsField** fields);

#define PLUGIN_SETTINGS_FIELDS_EXPORT "settingsfields"

#ifdef __cplusplus
}
#endif

#endif
