/*
 * Handles what the editor does to a single effect: deleting it, duplicating it into free room
 * behind it, setting its range, and reading or writing its settings as text. Deleting and
 * duplicating work on the track's linked effects, and each change ends with Fit against the
 * neighbours. Each settings field is read or written through the schema's Read/Write helpers
 * according to its type. Numbers outside the field's bounds are clamped with a note. Text that
 * does not parse returns false with a reason. SetFieldText checks every array element on a scratch
 * copy before any byte of the real settings changes.
 */
#include "editor/effect_editing.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/ui/message_box.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"
#include "player/sequence/text/settings_schema.h"

namespace {

// Strips spaces, tabs, CRs and LFs from both ends; text made only of those gives an empty string.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Up to nine significant digits, so 0.5 gives "0.5" and 1e10 gives "1e+10".
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Base 0 lets "0x10" read as 16 and "010" as 8; trailing characters or an out-of-range value
// (errno set) make it fail and leave *value untouched.
bool ParseInteger(const std::string& text, int64_t* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || !end || *end != '\0') return false;
    *value = v;
    return true;
}

// Only '#' followed by exactly six hex digits is accepted; the parsed 24-bit value goes through
// ColourAsStored for the field's type before it is stored.
bool ParseColour(const std::string& text, int32_t type, int64_t* value) {
    if (text.size() != 7 || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        return false;
    *value =
        ColourAsStored(static_cast<uint32_t>(std::strtoul(text.c_str() + 1, nullptr, 16)), type);
    return true;
}

// For example, bounds 0 and 1 read "0 to 1" in the notes.
std::string BoundsText(const SchemaField& field) {
    return Number(field.lower) + " to " + Number(field.upper);
}

}  // namespace

// The plug-in's done is called only when the instance was initialised, and the flag is cleared
// before the effect leaves its track.
void DeleteEffect(TEffect* effect) {
    if (!effect) return;
    if (effect->initialised && effect->plugin && effect->plugin->done)
        effect->plugin->done(effect->settings);
    effect->initialised = 0;
    effect->Remove();
}

// 64-bit arithmetic keeps end + 1 from overflowing. For example, an effect at 100..199 with the
// next at 300 has length 99 and the copy starts at 200. Room is 299 - 200 = 99, which is at least
// 99, so the copy takes 200..299. Without a next effect, the room reaches the int32 maximum.
TEffect* DuplicateEffect(TEffect* effect) {
    if (!effect || !effect->track) return nullptr;
    const int64_t length = int64_t{effect->end} - effect->start;
    const int64_t start = int64_t{effect->end} + 1;
    const int64_t room =
        (effect->next ? int64_t{effect->next->start} - 1 : std::numeric_limits<int32_t>::max()) -
        start;
    if (room < length) {
        ShowMessage("There is not enough space behind this effect for a copy of it.", "Candlewheel",
                    MB_ICONINFORMATION);
        return nullptr;
    }
    auto* copy = new TEffect(effect->track);
    copy->plugin = effect->plugin;
    copy->enabled = effect->enabled;
    copy->opacity = effect->opacity;
    copy->blendMode = effect->blendMode;
    if (effect->settings) {
        // The block copied is the plug-in's settings size, but never less than 8 bytes.
        const int32_t size = effect->plugin ? std::max(effect->plugin->info.settingsSize, 8) : 8;
        copy->settings = AllocateSettings(size);
        std::memcpy(copy->settings, effect->settings, static_cast<size_t>(size));
        // Run-time handles belong to the original: the copy makes its own.
        copy->settings->changed = 1;
        copy->settings->reserved = 0;
    }
    // The copy is linked in first, so Fit sees its neighbours when the range is set.
    copy->InsertAfter(effect);
    copy->start = static_cast<int32_t>(start);
    copy->end = static_cast<int32_t>(start + length);
    copy->Fit();
    return copy;
}

// An end before start is raised to start, so the effect becomes zero-length at start rather than
// reversed.
void SetEffectRange(TEffect* effect, int32_t start, int32_t end) {
    if (!effect) return;
    effect->start = start;
    effect->end = std::max(start, end);
    effect->Fit();
}

void MarkSettingsChanged(TEffect* effect) {
    if (effect && effect->settings) effect->settings->changed = 1;
}

std::string ElementText(const uint8_t* settings, const SchemaField& field, int32_t index) {
    switch (field.type) {
        case SETTINGS_FIELD_FILE_NAME:
            return ReadFileName(settings, field, index);
        case SETTINGS_FIELD_FLOAT:
            return Number(ReadFloat(settings, field, index));
        case SETTINGS_FIELD_COLOUR:
        case SETTINGS_FIELD_COLOUR_BGR: {
            // Only the low 24 bits are printed, so the text is always six hex digits.
            const uint32_t rgb =
                ColourAsRgb(static_cast<uint32_t>(ReadInteger(settings, field, index)),
                            field.type) &
                0xFFFFFF;
            char text[8];
            std::snprintf(text, sizeof text, "#%06X", rgb);
            return text;
        }
        case SETTINGS_FIELD_BOOL:
            return ReadInteger(settings, field, index) ? "on" : "off";
        case SETTINGS_FIELD_ENUM: {
            const int64_t v = ReadInteger(settings, field, index);
            const std::string name = field.ValueName(static_cast<int32_t>(v));
            // A value with no name in the schema is shown as its number.
            return name.empty() ? std::to_string(v) : name;
        }
        default:
            return std::to_string(ReadInteger(settings, field, index));
    }
}

// For example, an array of three elements reads "1, 2, 3"; a count of zero gives an empty string.
std::string FieldText(const uint8_t* settings, const SchemaField& field) {
    std::string text;
    for (int32_t i = 0; i < field.count; ++i)
        text += (i ? ", " : "") + ElementText(settings, field, i);
    return text;
}

bool SetElementText(uint8_t* settings, const SchemaField& field, int32_t index,
                    const std::string& given, std::string* note) {
    // Array elements are named with their index in notes, e.g. "size[2]".
    const std::string name =
        field.count > 1 ? field.name + "[" + std::to_string(index) + "]" : field.name;
    if (field.type == SETTINGS_FIELD_FILE_NAME) {
        // File names are written untrimmed, and the slot must keep room for the terminating zero.
        if (given.size() >= PLUGIN_FILE_SLOT_SIZE || given.find('\0') != std::string::npos) {
            *note = name + ": a file name of at most 255 bytes is wanted";
            return false;
        }
        WriteFileName(settings, field, index, given);
        return true;
    }
    const std::string text = Trim(given);
    if (field.type == SETTINGS_FIELD_FLOAT) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // The whole trimmed text must be consumed; inf and nan are refused. A clamped value still
        // returns true, with only the note telling the difference.
        if (text.empty() || !end || *end != '\0' || !std::isfinite(v)) {
            *note = name + ": \"" + text + "\" is not a number";
            return false;
        }
        const double clamped = std::clamp(v, field.lower, field.upper);
        if (clamped != v)
            *note = name + ": " + Number(v) + " is outside " + BoundsText(field) + "; " +
                    Number(clamped) + " is used";
        WriteFloat(settings, field, index, clamped);
        return true;
    }
    int64_t value = 0;
    bool parsed = false;
    switch (field.type) {
        case SETTINGS_FIELD_COLOUR:
        case SETTINGS_FIELD_COLOUR_BGR:
            parsed = ParseColour(text, field.type, &value);
            if (!parsed) {
                *note = name + ": \"" + text + "\" is not a colour \"#RRGGBB\"";
                return false;
            }
            WriteInteger(settings, field, index, value);
            return true;
        case SETTINGS_FIELD_BOOL:
            if (text == "on" || text == "true" || text == "1") {
                value = 1;
                parsed = true;
            } else if (text == "off" || text == "false" || text == "0") {
                value = 0;
                parsed = true;
            } else {
                *note = name + ": \"" + text + "\" is not on or off";
                return false;
            }
            break;
        case SETTINGS_FIELD_ENUM: {
            int32_t named = 0;
            // A name is tried first, then a number, but a number counts only if the schema names
            // it.
            if (field.ValueByName(text, &named)) {
                value = named;
                parsed = true;
            } else {
                parsed = ParseInteger(text, &value) &&
                         !field.ValueName(static_cast<int32_t>(value)).empty();
            }
            if (!parsed) {
                std::string names;
                for (const auto& v : field.values) names += (names.empty() ? "" : ", ") + v.second;
                *note = name + ": \"" + text + "\" is not one of " + names;
                return false;
            }
            WriteInteger(settings, field, index, value);
            return true;
        }
        default:
            parsed = ParseInteger(text, &value);
            break;
    }
    if (!parsed) {
        *note = name + ": \"" + text + "\" is not a whole number";
        return false;
    }
    // Fractional bounds are rounded inward: 0.5 to 10.7 allows 1..10. When no whole number fits,
    // as with 0.2 to 0.8 (lower 1, upper 0), max keeps clamp's range valid and 1 is used.
    const auto lower = static_cast<int64_t>(std::ceil(field.lower));
    const auto upper = static_cast<int64_t>(std::floor(field.upper));
    const int64_t clamped = std::clamp(value, lower, std::max(lower, upper));
    if (clamped != value)
        *note = name + ": " + std::to_string(value) + " is outside " + BoundsText(field) + "; " +
                std::to_string(clamped) + " is used";
    WriteInteger(settings, field, index, clamped);
    return true;
}

bool SetFieldText(uint8_t* settings, const SchemaField& field, const std::string& text,
                  std::string* note) {
    // A single element is passed text as given, commas included.
    if (field.count == 1) return SetElementText(settings, field, 0, text, note);
    std::vector<std::string> parts;
    size_t from = 0;
    // Splits on every comma, so "1,,2" gives three parts, the middle one empty, which its element
    // then refuses.
    while (true) {
        const size_t comma = text.find(',', from);
        parts.push_back(
            text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (parts.size() != static_cast<size_t>(field.count)) {
        *note = field.name + ": " + std::to_string(field.count) +
                " values separated by commas are wanted";
        return false;
    }
    // All or nothing: every element is checked on a copy first.
    const size_t end = static_cast<size_t>(field.offset) +
                       static_cast<size_t>(field.stride) * static_cast<size_t>(field.count - 1) +
                       static_cast<size_t>(ElementSize(field.type));
    std::vector<uint8_t> copy(settings, settings + end);
    std::string notes;
    for (int32_t i = 0; i < field.count; ++i) {
        std::string elementNote;
        if (!SetElementText(copy.data(), field, i, parts[static_cast<size_t>(i)], &elementNote)) {
            *note = elementNote;
            return false;
        }
        if (!elementNote.empty()) notes += (notes.empty() ? "" : "; ") + elementNote;
    }
    // Only the field's own bytes are copied back. The clamping notes of the elements are joined by
    // "; ", and an empty note means every value was used as given.
    std::memcpy(settings + field.offset, copy.data() + field.offset,
                end - static_cast<size_t>(field.offset));
    *note = notes;
    return true;
}
