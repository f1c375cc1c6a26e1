// Settings fields written from the properties panel's text, within their
// bounds.
#include "editor/effect_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/sequence/text/settings_schema.h"

namespace {

const SettingsEnumValue kModes[] = {{0, "a"}, {1, "b"}, {5, "c"}};
const SettingsField kFields[] = {
    {"count", 8, SETTINGS_FIELD_INT32, 1, 0, 0, 16, 0, nullptr, 0, "a count"},
    {"speed", 12, SETTINGS_FIELD_FLOAT, 1, 0, 0.5, 2, 1, nullptr, 0, "a speed"},
    {"color", 16, SETTINGS_FIELD_COLOUR_BGR, 1, 0, 0, 0xFFFFFF, 0, nullptr, 0, "stored BGR"},
    {"tint", 20, SETTINGS_FIELD_COLOUR, 1, 0, 0, 0xFFFFFF, 0, nullptr, 0, "stored RGB"},
    {"flag", 24, SETTINGS_FIELD_BOOL, 1, 0, 0, 1, 0, nullptr, 0, "a switch"},
    {"mode", 28, SETTINGS_FIELD_ENUM, 1, 0, 0, 5, 0, kModes, 3, "a mode"},
    {"keys", 32, SETTINGS_FIELD_INT16, 4, 4, -100, 100, 0, nullptr, 0, "keys, 4 bytes apart"},
    {"file", 48, SETTINGS_FIELD_FILE_NAME, 1, 0, 0, 0, 0, nullptr, 0, "a file"},
};
constexpr int32_t kSize = 48 + 256;

struct Case {
    const char* field;
    std::string text;
    bool written;
    std::string shown;  // the field's text afterwards
    std::string note;
};

TEST(EffectEditing, FieldsTakeTextWithinTheirBounds) {
    SettingsSchema schema;
    std::string problem;
    ASSERT_TRUE(schema.Build(kFields, 8, kSize, &problem)) << problem;
    const std::vector<Case> cases = {
        {"count", "7", true, "7", ""},
        {"count", " 20 ", true, "16", "count: 20 is outside 0 to 16; 16 is used"},
        {"count", "-3", true, "0", "count: -3 is outside 0 to 16; 0 is used"},
        {"count", "seven", false, "0", "count: \"seven\" is not a whole number"},
        {"speed", "1.25", true, "1.25", ""},
        {"speed", "3", true, "2", "speed: 3 is outside 0.5 to 2; 2 is used"},
        {"speed", "nan", false, "2", "speed: \"nan\" is not a number"},
        {"color", "#102030", true, "#102030", ""},
        {"color", "red", false, "#102030", "color: \"red\" is not a colour \"#RRGGBB\""},
        {"tint", "#A0B0C0", true, "#A0B0C0", ""},
        {"flag", "on", true, "on", ""},
        {"flag", "maybe", false, "on", "flag: \"maybe\" is not on or off"},
        {"mode", "c", true, "c", ""},
        {"mode", "1", true, "b", ""},
        {"mode", "3", false, "b", "mode: \"3\" is not one of a, b, c"},
        {"keys", "1, 2, 300,-4", true, "1, 2, 100, -4",
         "keys[2]: 300 is outside -100 to 100; 100 is used"},
        {"keys", "5, 6", false, "1, 2, 100, -4", "keys: 4 values separated by commas are wanted"},
        {"keys", "5, 6, x, 8", false, "1, 2, 100, -4", "keys[2]: \"x\" is not a whole number"},
        {"file", "../data/sky.bmp", true, "../data/sky.bmp", ""},
        {"file", std::string(300, 'a'), false, "../data/sky.bmp",
         "file: a file name of at most 255 bytes is wanted"},
    };
    std::vector<uint8_t> settings(kSize, 0);
    for (const Case& c : cases) {
        const SchemaField* field = schema.Find(c.field);
        ASSERT_NE(field, nullptr);
        std::string note;
        EXPECT_EQ(SetFieldText(settings.data(), *field, c.text, &note), c.written)
            << c.field << " " << c.text;
        EXPECT_EQ(FieldText(settings.data(), *field), c.shown) << c.field << " " << c.text;
        EXPECT_EQ(note, c.note) << c.field << " " << c.text;
    }
    // Colours as they are stored: 0x00BBGGRR holds red in its low byte,
    // 0x00RRGGBB blue.
    EXPECT_EQ(settings[16], 0x10);
    EXPECT_EQ(settings[18], 0x30);
    EXPECT_EQ(settings[20], 0xC0);
    // The array's elements are 4 bytes apart; the bytes between stay.
    EXPECT_EQ(settings[34], 0);
    EXPECT_EQ(settings[40], 100);
}

}  // namespace
