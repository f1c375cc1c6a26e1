// The sprites' stored settings, by name: the background, then each sprite's
// picture, switches and keyframes (arrays over its 16 keys).
#include <array>
#include <string>
#include <vector>

#include "plugins/common/settings_fields_export.h"
#include "sprites_settings.h"

namespace {

// Values 0 to 2 match Render's switch. Value 3 falls to its default branch and leaves the output
// as it is.
const SettingsEnumValue kBackgrounds[] = {{0, "input"}, {1, "white"}, {2, "black"}, {3, "keep"}};

struct SpriteFields {
    std::vector<std::string> names;
    std::vector<SettingsField> fields;

    SpriteFields() {
        // Each sprite adds 13 names (file, useInput, transparent, keyCount, time, x0 to x3, y0 to
        // y3), 208 in all. The reserve keeps the vector from moving the strings that the field
        // names point into.
        names.reserve(kSpriteCount * 13);
        // The background field comes first and has a literal name, so it needs no entry in names.
        fields.push_back(EnumField("background", offsetof(SpritesSettings, background),
                                   kBackgrounds, 0,
                                   "under the sprites: the input, white, black, or keep"));
        constexpr size_t kKeySize = sizeof(SpriteKey);
        for (int s = 0; s < kSpriteCount; ++s) {
            const std::string prefix = "sprite" + std::to_string(s + 1) + ".";
            // Sprite s's keys start s * 16 * 20 bytes into keys. For s = 1 that is 4300 + 320 =
            // 4620.
            const size_t keys = offsetof(SpritesSettings, keys) + s * kSpriteKeyCount * kKeySize;
            Add(prefix + "file",
                Field(nullptr, offsetof(SpritesSettings, spriteFile) + s * PLUGIN_FILE_SLOT_SIZE,
                      SETTINGS_FIELD_FILE_NAME, 0, 0, 0, "the sprite's picture"));
            Add(prefix + "useInput",
                Field(nullptr, offsetof(SpritesSettings, useInput) + s * 4, SETTINGS_FIELD_BOOL, 0,
                      1, 0, "texture the sprite with the input image"));
            Add(prefix + "transparent",
                Field(nullptr, offsetof(SpritesSettings, transparent) + s * 4,
                      SETTINGS_FIELD_COLOUR, 0, 0xFFFFFF, 0, "pixel colour that is not drawn"));
            Add(prefix + "keyCount",
                Field(nullptr, offsetof(SpritesSettings, keyCount) + s * 4, SETTINGS_FIELD_INT32, 0,
                      kSpriteKeyCount, 0, "keyframes in use"));
            // One field covers all kSpriteKeyCount keys, each kKeySize bytes apart, at the same
            // offset within each key.
            Add(prefix + "time",
                Field(nullptr, keys + offsetof(SpriteKey, time), SETTINGS_FIELD_INT16, -32768,
                      32767, 0, "each key's time in percent of the effect", kSpriteKeyCount,
                      kKeySize));
            for (int c = 0; c < 4; ++c) {
                const std::string corner = std::to_string(c);
                // Corner c sits 2 * c bytes into the key's int16 x array; y is laid out the same
                // way.
                Add(prefix + "x" + corner,
                    Field(nullptr, keys + offsetof(SpriteKey, x) + c * 2, SETTINGS_FIELD_INT16,
                          -32768, 32767, 0, "x of this corner at each key", kSpriteKeyCount,
                          kKeySize));
                Add(prefix + "y" + corner,
                    Field(nullptr, keys + offsetof(SpriteKey, y) + c * 2, SETTINGS_FIELD_INT16,
                          -32768, 32767, 0, "y of this corner at each key", kSpriteKeyCount,
                          kKeySize));
            }
        }
    }

    // The name is stored before its pointer is taken, so field.name points at the kept copy.
    void Add(std::string name, SettingsField field) {
        names.push_back(std::move(name));  // reserved: the strings stay put
        field.name = names.back().c_str();
        fields.push_back(field);
    }
};

const SpriteFields& Table() {
    // Built once, on the first call.
    static const SpriteFields table;
    return table;
}

}  // namespace

DEFINE_SETTINGS_FIELDS(Table().fields.data(), Table().fields.size())
