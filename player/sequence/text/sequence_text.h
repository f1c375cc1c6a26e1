// The text form of a sequence (TOML): the header fields, the tracks in order,
// each effect with its plug-in, range, switches and its settings by field
// name, and the pictures a compiled file embeds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TPlugin;
class TPluginManager;
class TSequence;

// A picture the compiled form embeds: the name the effects use, and where the
// file is read from (empty: the name, found beside the text).
struct TextPicture {
    std::string name;
    std::string file;
    int64_t line = 0;  // where it was listed, when read from text
};

// The sequence as text. Settings of plug-ins that do not describe them are
// written as hex bytes.
std::string WriteSequenceText(const TSequence& sequence, const std::vector<TextPicture>& pictures);

// A picture slot that an effect of the text fills, and where.
struct PictureUse {
    std::string name;
    int64_t line = 0;
    std::string field;
};

// What the text says about files besides the sequence itself.
struct SequenceTextFiles {
    std::vector<TextPicture> pictures;  // [[picture]] entries
    std::vector<PictureUse> uses;       // every non-empty picture slot, in order
};

// One effect's settings (settingsSize bytes) as the text form writes them.
std::string WriteSettingsText(TPlugin* plugin, const uint8_t* settings);

// Fills a fresh sequence (tracks as created) from text, binding every effect
// to a plug-in of manager by name. False with a message naming the source,
// the line and the field when the text is refused.
bool ReadSequenceText(std::string_view text, const std::string& sourceName, TPluginManager* manager,
                      TSequence* sequence, SequenceTextFiles* files, std::string* error);

// The blend modes by name: "mix", "add", "multiply", "subtract", "xor".
const char* BlendModeName(int32_t mode);
