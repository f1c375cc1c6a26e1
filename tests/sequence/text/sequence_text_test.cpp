/*
 * Tests the text form of a sequence, read by ReadSequenceText and written by WriteSequenceText,
 * against the binary Load and Save and the plug-ins found by a scanned TPluginManager. The fixture
 * builds every sequence with four tracks and a picture-path rule. Round trips compare the bytes
 * two saves produce and the text two writes produce, so the text and binary forms must agree in
 * both directions. Other tests check where settings land in a plug-in's settings block and that
 * each plug-in's schema matches its newdata defaults. They also check that refusals start with
 * file name and line, that comments, tempo and markers survive rewriting, and that the cwtool
 * program can info, dump, render and build every form.
 */
#include "player/sequence/text/sequence_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/ui/message_box.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/sequence.h"
#include "player/sequence/text/settings_schema.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string rather
// than an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A sequence that uses every plug-in with settings away from their defaults,
// its pictures named by absolute paths.
std::string EveryPluginText() {
    // Pictures are named by absolute, normalised paths, so the text is the same whatever the
    // working directory, and the test at SettingsLandAtTheirOffsets can compare a stored name with
    // this same string.
    const std::string data = fs::absolute(DATA_DIR).lexically_normal().string();
    // The text declares tracks = 5 but lists only three [[track]] tables; fewer listed than
    // declared is accepted, and the tests expect trackCount 5 even though Fresh made four.
    return R"(version = 4
rate = 0.125
tracks = 5

[[track]]
[[track.effect]]
plugin = "Static Background"
start = 0
end = 99
[track.effect.settings]
pictureFile = ")" +
           data + R"(/title.bmp"
usePicture = true
color = "#102030"

[[track.effect]]
plugin = "Slidewipe"
start = 100
end = 149
[track.effect.settings]
mode = "push"
direction = "left"

[[track.effect]]
plugin = "Scrolling Picture"
start = 150
end = 299
[track.effect.settings]
pictureFile = ")" +
           data + R"(/panorama.bmp"
vertical = true
forward = false
factor = 3

[[track.effect]]
plugin = "Ramp Wipe"
start = 300
end = 349
[track.effect.settings]
pictureFile = ")" +
           data + R"(/rings.bmp"
reverse = true

[[track.effect]]
plugin = "3ds Player"
start = 350
end = 500
[track.effect.settings]
sceneFile = ")" +
           data + R"(/scene.3ds"
clearDepth = true

[[track]]
[[track.effect]]
plugin = "Sprites"
start = 10
end = 400
blend = "add"
opacity = 200
[track.effect.settings]
background = "keep"
sprite2.file = ")" +
           data + R"(/moon.bmp"
sprite2.keyCount = 2
sprite2.transparent = "#000000"
sprite2.time = [0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]
sprite2.x0 = [10, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -7]

[[track]]
[[track.effect]]
plugin = "Dots"
start = 0
end = 200
enabled = false
blend = "multiply"
[track.effect.settings]
lowColor = "#101040"
highColor = "#FFC060"
cellSize = 6
bias = -100

[[track.effect]]
plugin = "Outline"
start = 201
end = 300
blend = "subtract"
opacity = 17

[[track.effect]]
plugin = "Blur 2x2"
start = 301
end = 400
blend = "xor"
)";
}

// Gives each test its own empty temporary directory named after the test, a recording message-box
// sink and a plug-in manager scanned from PLUGIN_DIR.
class SequenceTextTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ =
            fs::path(testing::TempDir()) /
            ("text_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Questions raised through the message boxes are answered yes, while each box shown is
        // still recorded in entries, which several tests require to stay empty.
        boxes_.answer = IDYES;
        // The image loader and filter are set on the manager before Scan, so they are in place for
        // all that the manager does afterwards.
        manager_.loadImage = LoadImage;
        manager_.imageFilter = ImageFilter;
        manager_.Scan(PLUGIN_DIR, nullptr);
        // EveryPluginText names nine plug-ins (Static Background, Slidewipe, Scrolling Picture,
        // Ramp Wipe, 3ds Player, Sprites, Dots, Outline, Blur 2x2); a fatal failure in SetUp skips
        // the test body.
        ASSERT_GE(manager_.count, 9);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::unique_ptr<TSequence> Fresh() {
        auto sequence = std::make_unique<TSequence>();
        for (int i = 0; i < 4; ++i) sequence->AppendTrack();
        // The production names its pictures as the player finds them.
        sequence->picturePath = [](const std::string& name) {
            // A prefix test: rfind at position 0 matches only at the start, so "../data/title.bmp"
            // becomes PLAYER_DIR followed by that name, while an absolute name passes unchanged.
            return name.rfind("../data/", 0) == 0 ? PLAYER_DIR + name : name;
        };
        return sequence;
    }
    // Uses EXPECT rather than ASSERT because a helper that returns a value cannot use ASSERT; on a
    // failed read the partly filled sequence is still returned and the error text is printed.
    std::unique_ptr<TSequence> FromText(const std::string& text) {
        auto sequence = Fresh();
        SequenceTextFiles files;
        std::string error;
        EXPECT_TRUE(ReadSequenceText(text, "test.toml", &manager_, sequence.get(), &files, &error))
            << error;
        return sequence;
    }
    std::unique_ptr<TSequence> Loaded(const fs::path& path) {
        auto sequence = Fresh();
        // Load returns 1 on success; the path is printed if it does not.
        EXPECT_EQ(sequence->Load(path.c_str(), &manager_), 1) << path;
        return sequence;
    }
    // Load and Save of path, against text and back: the same bytes both ways,
    // and the same text again.
    void ExpectRoundTrip(const fs::path& path, const std::string& extension) {
        const fs::path saved = dir_ / ("saved" + extension);
        const fs::path rebuilt = dir_ / ("rebuilt" + extension);
        auto loaded = Loaded(path);
        const std::string text = WriteSequenceText(*loaded, {});
        ASSERT_EQ(loaded->Save(saved.c_str()), 1);
        auto built = FromText(text);
        ASSERT_EQ(built->Save(rebuilt.c_str()), 1);
        // The two saved files are compared, not the source file, so Save may normalise what Load
        // read; the text must carry everything Save writes.
        EXPECT_EQ(ReadFile(saved), ReadFile(rebuilt)) << path << " as " << extension;
        // Writing the rebuilt sequence must give the same text, so reading a written text and
        // writing it again is stable.
        EXPECT_EQ(WriteSequenceText(*built, {}), text);
    }

    fs::path dir_;
    RecordingMessageBoxes boxes_;
    // Declared after boxes_, so boxes_ exists when the scope takes it and outlives the scope,
    // since members are destroyed in reverse order.
    ScopedMessageBoxes scope_{&boxes_};
    TPluginManager manager_;
};

TEST_F(SequenceTextTest, TheProductionRoundTripsInBothForms) {
    // The same production is saved once with each extension, giving the two binary forms the test
    // name refers to.
    ExpectRoundTrip(fs::path(DATA_DIR) / "rot.cwk", ".cwk");
    ExpectRoundTrip(fs::path(DATA_DIR) / "rot.cwk", ".cws");
    // The streamed message indexes entries[0], but gtest only evaluates it when the expectation
    // fails, that is when entries is not empty.
    EXPECT_TRUE(boxes_.entries.empty()) << boxes_.entries[0].text;
}

TEST_F(SequenceTextTest, EveryPluginRoundTripsInBothForms) {
    auto sequence = FromText(EveryPluginText());
    // Five tracks although Fresh made four and the text lists three: the declared count is what
    // the sequence ends with.
    EXPECT_EQ(sequence->trackCount, 5);
    // 0.125 is exact in float, so the float comparison checks the value written in the text.
    EXPECT_FLOAT_EQ(sequence->rate, 0.125f);
    for (const char* extension : {".cwk", ".cws"}) {
        const fs::path first = dir_ / (std::string("every") + extension);
        // The sequence built from text is first saved in each form, and that file is then the
        // start of a full round trip.
        ASSERT_EQ(sequence->Save(first.c_str()), 1);
        ExpectRoundTrip(first, extension);
    }
    EXPECT_TRUE(boxes_.entries.empty()) << boxes_.entries[0].text;
}

TEST_F(SequenceTextTest, SettingsLandAtTheirOffsets) {
    auto sequence = FromText(EveryPluginText());
    // The second track's first effect is Sprites; the first track starts with Static Background,
    // used below.
    TEffect* sprites = sequence->firstTrack->next->firstEffect;
    ASSERT_NE(sprites, nullptr);
    // blend = "add" is read as blend mode 1 and opacity 200 is kept as written.
    EXPECT_EQ(sprites->blendMode, 1);
    EXPECT_EQ(sprites->opacity, 200);
    const auto* bytes = reinterpret_cast<const uint8_t*>(sprites->settings);
    int32_t background, keyCount;
    // Raw offsets into the Sprites settings block: background = "keep" reads back as 3 at 4104,
    // and sprite2.keyCount as 2 at 4108 + 4.
    std::memcpy(&background, bytes + 4104, 4);
    std::memcpy(&keyCount, bytes + 4108 + 4, 4);
    EXPECT_EQ(background, 3);
    EXPECT_EQ(keyCount, 2);
    // sprite 2, key 16, x of corner 0: keys, then 16 keys of 20 bytes a sprite.
    int16_t x;
    // Worked: 4300 + (16 + 15) * 20 + 2 = 4922, past sprite 1's 16 keys to index 15 of sprite 2,
    // two bytes into that key, where the last x0 value -7 was written.
    std::memcpy(&x, bytes + 4300 + (16 + 15) * 20 + 2, 2);
    EXPECT_EQ(x, -7);
    // The picture name is a NUL-terminated string at 8 + 256 = 264, holding the absolute path the
    // text gave.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 8 + 256),
              fs::absolute(DATA_DIR).lexically_normal().string() + "/moon.bmp");
    TEffect* staticEffect = sequence->firstTrack->firstEffect;
    int32_t colour;
    std::memcpy(&colour, reinterpret_cast<const uint8_t*>(staticEffect->settings) + 264, 4);
    // "#102030" has red 0x10, green 0x20 and blue 0x30, so the stored word is 0x00302010.
    EXPECT_EQ(colour, 0x302010);  // stored as 0x00BBGGRR
    // Dots on the third track was given enabled = false, read as 0.
    EXPECT_EQ(sequence->firstTrack->next->next->firstEffect->enabled, 0);
}

TEST_F(SequenceTextTest, EveryPluginDescribesItsSettingsWithNewdatasDefaults) {
    for (int32_t i = 0; i < manager_.count; ++i) {
        TPlugin* plugin = manager_.plugins[i];
        std::string problem;
        const SettingsSchema schema = SettingsSchema::For(plugin, &problem);
        ASSERT_TRUE(schema.Described()) << plugin->info.name << ": " << problem;
        // A zero-filled block of the plug-in's declared settings size, filled by newdata, stands
        // for a fresh effect's settings.
        std::vector<uint8_t> bytes(static_cast<size_t>(plugin->info.settingsSize), 0);
        plugin->newdata(reinterpret_cast<PluginSettings*>(bytes.data()));
        for (const SchemaField& field : schema.fields) {
            EXPECT_FALSE(field.description.empty()) << field.name;
            // A field may repeat count times, such as a 16-value key array, and each element is
            // checked.
            for (int32_t k = 0; k < field.count; ++k) {
                if (field.type == SETTINGS_FIELD_FILE_NAME) {
                    // File-name fields must start empty; they are compared with "" and skip the
                    // numeric checks.
                    EXPECT_EQ(ReadFileName(bytes.data(), field, k), "") << field.name;
                    continue;
                }
                // Float and integer fields are both compared as double, so one comparison serves
                // both; every 32-bit integer is exact as a double.
                const double value = field.type == SETTINGS_FIELD_FLOAT
                                         ? ReadFloat(bytes.data(), field, k)
                                         : static_cast<double>(ReadInteger(bytes.data(), field, k));
                // The value newdata sets must equal the schema's default and lie within the
                // schema's own lower and upper bounds.
                EXPECT_EQ(value, field.defaultValue) << plugin->info.name << " " << field.name;
                EXPECT_GE(value, field.lower) << field.name;
                EXPECT_LE(value, field.upper) << field.name;
            }
        }
    }
}

TEST_F(SequenceTextTest, RefusalsNameTheLineAndTheField) {
    const struct {
        const char* name;
        std::string text;
        int line;
        const char* says;
    } cases[] = {
        {"syntax", "version = 4\nrate = = 1\n", 2, ""},
        {"non-ASCII outside strings", "# caf\xc3\xa9 is fine here\nname\xc2\xbd = 1\n", 2,
         "beyond ASCII"},
        {"unknown key", "version = 4\ncolour = 3\n", 2, "unknown key \"colour\""},
        {"version", "version = 3\n", 1, "version: 3 is outside 4 to 4"},
        {"rate", "rate = -1.0\n", 1, "rate:"},
        {"too many tracks", "tracks = 257\n", 1, "tracks: 257 is outside 0 to 256"},
        {"no beats", "[tempo]\nbpm = 0\n", 2, "bpm: beats per minute from 1 to 1000"},
        {"no bpm", "[tempo]\nbeats_per_bar = 3\n", 1, "\"bpm\" is missing"},
        {"bar of none", "[tempo]\nbpm = 120\nbeats_per_bar = 0\n", 3,
         "beats_per_bar: 0 is outside 1 to 64"},
        {"unknown tempo key", "[tempo]\nbpm = 120\nswing = 1\n", 3, "unknown tempo key"},
        {"marker before 0", "[[marker]]\nname = 'a'\nposition = -1\n", 3,
         "position: -1 is outside"},
        {"marker without place", "[[marker]]\nname = 'a'\n", 1, "\"position\" is missing"},
        {"long track name", "[[track]]\nname = '" + std::string(300, 'n') + "'\n", 2,
         "name: at most 256 bytes"},
        {"tracks listed", "tracks = 4\n[[track]]\n[[track]]\n[[track]]\n[[track]]\n[[track]]\n", 2,
         "5 tracks listed, 4 declared"},
        {"unknown plug-in", "[[track]]\n[[track.effect]]\nplugin = \"Nope\"\nstart = 0\nend = 1\n",
         3, "no plug-in is named \"Nope\""},
        {"missing end", "[[track]]\n[[track.effect]]\nplugin = \"Dots\"\nstart = 0\n", 2,
         "\"end\" is missing"},
        {"unknown effect key",
         "[[track]]\n[[track.effect]]\nplugin = \"Dots\"\nstart = 0\nend = 1\nspeed = 2\n", 6,
         "unknown effect key \"speed\""},
        {"unknown field",
         "[[track]]\n[[track.effect]]\nplugin = \"Dots\"\nstart = 0\nend = 1\n"
         "[track.effect.settings]\ncellsize = 4\n",
         7, "Dots has no field \"cellsize\""},
        {"out of bounds",
         "[[track]]\n[[track.effect]]\nplugin = \"Dots\"\nstart = 0\nend = 1\n"
         "[track.effect.settings]\ncellSize = 33\n",
         7, "cellSize: 33 is outside 1 to 32"},
        {"wrong type",
         "[[track]]\n[[track.effect]]\nplugin = \"Dots\"\nstart = 0\nend = 1\n"
         "[track.effect.settings]\ncellSize = \"big\"\n",
         7, "cellSize: an integer is wanted"},
        {"bad colour",
         "[[track]]\n[[track.effect]]\nplugin = \"Dots\"\nstart = 0\nend = 1\n"
         "[track.effect.settings]\nlowColor = \"#12345\"\n",
         7, "lowColor: \"#12345\" is not a colour"},
        {"bad name",
         "[[track]]\n[[track.effect]]\nplugin = \"Slidewipe\"\nstart = 0\nend = 1\n"
         "[track.effect.settings]\nmode = \"spin\"\n",
         7, "mode: \"spin\" is not one of zoomIn, zoomOut, squeeze, push"},
        {"short array",
         "[[track]]\n[[track.effect]]\nplugin = \"Sprites\"\nstart = 0\nend = 1\n"
         "[track.effect.settings]\nsprite1.time = [0, 100]\n",
         7, "sprite1.time: an array of 16 values is wanted"},
        {"key out of int16",
         "[[track]]\n[[track.effect]]\nplugin = \"Sprites\"\nstart = 0\nend = 1\n"
         "[track.effect.settings]\nsprite1.x0 = [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,40000]\n",
         7, "sprite1.x0[15]: 40000 is outside -32768 to 32767"},
        {"long file name",
         "[[track]]\n[[track.effect]]\nplugin = \"Static Background\"\nstart = 0\nend = 1\n"
         "[track.effect.settings]\npictureFile = \"" +
             std::string(256, 'a') + "\"\n",
         7, "pictureFile: a file name of at most 255 bytes"},
        {"blend",
         "[[track]]\n[[track.effect]]\nplugin = \"Dots\"\nstart = 0\nend = 1\n"
         "blend = \"screen\"\n",
         6, "blend: \"screen\" is not one of"},
        {"opacity",
         "[[track]]\n[[track.effect]]\nplugin = \"Dots\"\nstart = 0\nend = 1\n"
         "opacity = 256\n",
         6, "opacity: 256 is outside 0 to 255"},
        {"start beyond int32",
         "[[track]]\n[[track.effect]]\nplugin = \"Dots\"\nstart = 2147483648\nend = 1\n", 4,
         "start: 2147483648 is outside"},
    };
    for (const auto& c : cases) {
        auto sequence = Fresh();
        SequenceTextFiles files;
        std::string error;
        EXPECT_FALSE(
            ReadSequenceText(c.text, "bad.toml", &manager_, sequence.get(), &files, &error))
            << c.name;
        // The error must begin with "bad.toml:<line>:", for example "bad.toml:7:" for the
        // settings-field cases whose offending key is on the seventh line.
        const std::string where = "bad.toml:" + std::to_string(c.line) + ":";
        // rfind with position 0 is a prefix test, returning 0 only when error starts with where.
        EXPECT_EQ(error.rfind(where, 0), 0u) << c.name << ": " << error;
        // The syntax case's empty says is found in any message, so for it only the line is
        // checked.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(SequenceTextTest, PluginsWithoutADescriptionTakeHex) {
    // A plug-in without the export: its settings as hex, and a table refused.
    TPluginManager plain;
    // A second manager scanning TEST_PLUGIN_DIR keeps these plug-ins apart from manager_; at least
    // one must be found.
    plain.Scan(TEST_PLUGIN_DIR, nullptr);
    ASSERT_GT(plain.count, 0);
    const std::string name = plain.plugins[0]->info.name;
    auto undescribed = Fresh();
    // The effect is attached to the first track, bound to plug-in 0 of plain, given end 5 and put
    // in with InsertAfter(nullptr).
    TEffect* effect = new TEffect(undescribed->firstTrack);
    effect->BindPlugin(&plain, 0);
    effect->end = 5;
    effect->InsertAfter(nullptr);
    const std::string text = WriteSequenceText(*undescribed, {});
    // With no description the settings are written as one hex string under the settings key.
    EXPECT_NE(text.find("settings = \""), std::string::npos) << text;
    auto again = Fresh();
    SequenceTextFiles files;
    std::string error;
    // The read must use plain, the manager that knows this plug-in, and writing the result again
    // must give the same text.
    EXPECT_TRUE(ReadSequenceText(text, "plain.toml", &plain, again.get(), &files, &error)) << error;
    EXPECT_EQ(WriteSequenceText(*again, {}), text);
    // A settings table for the same plug-in is refused: there are no field names for x to match.
    EXPECT_FALSE(ReadSequenceText("[[track]]\n[[track.effect]]\nplugin = \"" + name +
                                      "\"\nstart = 0\nend = 1\n[track.effect.settings]\nx = 1\n",
                                  "plain.toml", &plain, Fresh().get(), &files, &error));
    EXPECT_NE(error.find("does not describe its settings"), std::string::npos) << error;

    // Hex works for a described plug-in too.
    auto sequence = Fresh();
    // Two 32-bit little-endian words in hex, 2 and then 1.
    const std::string hex = std::string("02000000") + "01000000";
    EXPECT_TRUE(
        ReadSequenceText("[[track]]\n[[track.effect]]\nplugin = \"Slidewipe\"\n"
                         "start = 0\nend = 9\nsettings = \"" +
                             hex + "\"\n",
                         "hex.toml", &manager_, sequence.get(), &files, &error))
        << error;
    const auto* bytes =
        reinterpret_cast<const int32_t*>(sequence->firstTrack->firstEffect->settings);
    // The hex fills words 2 and 3, bytes 8 to 15 of the block, and the first eight bytes are not
    // taken from it.
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[3], 1);
    EXPECT_EQ(bytes[0], 1);  // as loaded: initialised before the first frame
}

TEST_F(SequenceTextTest, TextBeyondAsciiIsTakenInCommentsAndStrings) {
    auto sequence = Fresh();
    SequenceTextFiles files;
    std::string error;
    // Bytes above 0x7F in the comment and in the picture name are accepted; no file of that name
    // is provided, yet the read must succeed.
    EXPECT_TRUE(
        ReadSequenceText("# r\xc3\xa9sum\xc3\xa9\n[[track]]\n[[track.effect]]\n"
                         "plugin = \"Static Background\"\nstart = 0\nend = 1\n"
                         "[track.effect.settings]\npictureFile = \"\xc3\xa9t\xc3\xa9.bmp\"\n",
                         "utf8.toml", &manager_, sequence.get(), &files, &error))
        << error;
}

// Comments before the first key, after the rate and before each [[track]]
// and [[track.effect]] stand where they stood when the text is written again.
TEST_F(SequenceTextTest, CommentsStandWhereTheyStood) {
    const std::string text = R"(# A production.
#
# Its second paragraph.

version = 4
rate = 0.125  # 60 units a beat
tracks = 4

[[track]]  # 1

# the sky
# over two lines
[[track.effect]]
plugin = 'Static Background'
start = 0
end = 99
# a comment of its own, not kept
[[track.effect]]
plugin = 'Static Background'
start = 100
end = 199

# the second track
[[track]]
)";
    auto sequence = FromText(text);
    // The header comment keeps its inner "#" line and the blank line before version.
    EXPECT_EQ(sequence->headerComment, "# A production.\n#\n# Its second paragraph.\n\n");
    // The rate's trailing comment is kept without the two spaces before it.
    EXPECT_EQ(sequence->rateComment, "# 60 units a beat");
    TEffect* sky = sequence->firstTrack->firstEffect;
    EXPECT_EQ(sky->comment, "# the sky\n# over two lines\n");
    // A comment directly above the second [[track.effect]] becomes that effect's comment.
    EXPECT_EQ(sky->next->comment, "# a comment of its own, not kept\n");
    EXPECT_EQ(sequence->firstTrack->next->comment, "# the second track\n");
    const std::string written = WriteSequenceText(*sequence, {});
    // A prefix test: the written text starts with the header comment, then version and the rate
    // with its comment two spaces after the value.
    EXPECT_EQ(written.rfind("# A production.\n#\n# Its second paragraph.\n\nversion = 4\n"
                            "rate = 0.125  # 60 units a beat\n",
                            0),
              0u);
    EXPECT_NE(written.find("\n\n# the sky\n# over two lines\n[[track.effect]]\n"),
              std::string::npos);
    // The writer puts the track's number after [[track]], here "# 2" on the second, with a blank
    // line and the track's comment before it.
    EXPECT_NE(written.find("\n\n# the second track\n[[track]]  # 2\n"), std::string::npos);
    // Reading the written text and writing it again gives it back unchanged.
    EXPECT_EQ(WriteSequenceText(*FromText(written), {}), written);
}

// Comments anywhere: what is written once is written the same way again.
TEST_F(SequenceTextTest, CommentsAnywhereWriteTheSameTwice) {
    const std::string effect = "plugin = 'Dots'\nstart = 0\nend = 9\n";
    // The texts put comments before version after blank lines, after CRLF lines and inside spaced
    // brackets, indented, inside a settings table and before a picture's key.
    const std::string texts[] = {
        "# first\n[[track]]\n[[track.effect]]\n" + effect,
        "\n\n# after blank lines\n\nversion = 4\n[[track]]\n# a\n\n# b\n[[track.effect]]\n" +
            effect + "# at the end\n",
        "rate = 0.5 # a rate\r\n[[ track ]] # one\r\n  # indented\r\n[[ track.effect ]]\r\n" +
            effect,
        "[[track]]\n[[track.effect]]\n" + effect +
            "[track.effect.settings]\n# inside\ncellSize = 4\n# before the next\n[[track]]\n",
        "[[picture]]\n# before a picture\nname = 'x.bmp'\n[[track]]\n",
    };
    for (const std::string& text : texts) {
        // Only the second write is compared: the first may move comments, but once written, the
        // form must not change again.
        const std::string once = WriteSequenceText(*FromText(text), {});
        EXPECT_EQ(WriteSequenceText(*FromText(once), {}), once) << text;
    }
}

// The tempo, the markers (in order of position) and the tracks' names are
// read and written again as they were.
TEST_F(SequenceTextTest, TempoMarkersAndTrackNamesAreKept) {
    auto sequence = FromText(
        "rate = 0.125\n[tempo]\nbpm = 127.5\nbeats_per_bar = 3\nfirst_beat = 40\n"
        "[[marker]]\nname = 'drop'\nposition = 960\n[[marker]]\nname = 'intro'\n"
        "position = 0\n[[track]]\nname = 'Backgrounds'\n[[track]]\n");
    EXPECT_DOUBLE_EQ(sequence->tempo.bpm, 127.5);
    EXPECT_EQ(sequence->tempo.beatsPerBar, 3);
    EXPECT_EQ(sequence->tempo.firstBeat, 40);
    ASSERT_EQ(sequence->markers.size(), 2u);
    // The markers come back ordered by position, so intro at 0 is first.
    EXPECT_EQ(sequence->markers[0].name, "intro");
    EXPECT_EQ(sequence->markers[1].position, 960);
    EXPECT_EQ(sequence->firstTrack->name, "Backgrounds");
    // A track with no name key reads as an empty name.
    EXPECT_EQ(sequence->firstTrack->next->name, "");
    const std::string once = WriteSequenceText(*sequence, {});
    auto again = FromText(once);
    // Tempo and markers are compared whole through their equality operators.
    EXPECT_EQ(again->tempo, sequence->tempo);
    EXPECT_EQ(again->markers, sequence->markers);
    EXPECT_EQ(WriteSequenceText(*again, {}), once);
    // Without them the text has none of their keys (older readers refuse them).
    const std::string plain = WriteSequenceText(*FromText("[[track]]\n"), {});
    EXPECT_EQ(plain.find("tempo"), std::string::npos);
    EXPECT_EQ(plain.find("marker"), std::string::npos);
    // Not even the word name may appear, so an unnamed track writes no name key.
    EXPECT_EQ(plain.find("name"), std::string::npos);
}

// The bundled production is in the writer's own form: read and written again,
// it is the same bytes.
TEST_F(SequenceTextTest, TheBundledProductionIsWrittenAsItIs) {
    const std::string text = ReadFile(fs::path(SOURCE_DIR) / "data" / "production.toml");
    ASSERT_FALSE(text.empty());
    // The bundled text must equal the writer's output byte for byte, comments and layout included.
    EXPECT_EQ(WriteSequenceText(*FromText(text), {}), text);
}

// info, dump, frame and frames read the compiled, plain and text forms alike.
TEST_F(SequenceTextTest, CwtoolCommandsReadEveryForm) {
    const std::string tool = CWTOOL;
    auto sequence = FromText(EveryPluginText());
    const fs::path toml = dir_ / "every.toml";
    // Written in binary mode so the file holds the writer's line ends unchanged.
    std::ofstream(toml, std::ios::binary) << WriteSequenceText(*sequence, {});
    ASSERT_EQ(sequence->Save((dir_ / "every.cwk").c_str()), 1);
    ASSERT_EQ(sequence->Save((dir_ / "every.cws").c_str()), 1);
    // Sends the tool's standard output to out.txt, overwriting it on each call, and returns the
    // status from std::system, 0 on success.
    auto run = [&](const std::string& arguments) {
        return std::system((tool + " " + arguments + " > " + (dir_ / "out.txt").string()).c_str());
    };
    std::string framed;
    for (const char* name : {"every.cwk", "every.cws", "every.toml"}) {
        const std::string file = (dir_ / name).string();
        ASSERT_EQ(run("info " + file), 0) << name;
        const std::string info = ReadFile(dir_ / "out.txt");
        EXPECT_NE(info.find("header: version 4, tracks 5"), std::string::npos) << name;
        EXPECT_NE(info.find("Static Background <"), std::string::npos) << name;
        // Frame 50 is rendered to PNG from each form; the first PNG is kept as the reference, so
        // all three forms must give identical bytes.
        ASSERT_EQ(run("frame " + file + " 50 " + (dir_ / "frame.png").string()), 0) << name;
        const std::string png = ReadFile(dir_ / "frame.png");
        if (framed.empty()) framed = png;
        EXPECT_EQ(png, framed) << name;
        // Only the exit status of frames is checked.
        EXPECT_EQ(run("frames " + file + " " + (dir_ / "frames.png").string() + " --count 4"), 0)
            << name;
        ASSERT_EQ(run("dump " + file), 0) << name;
        // Dumping any of the three forms prints the text form, with single-quoted plug-in names.
        EXPECT_NE(ReadFile(dir_ / "out.txt").find("plugin = 'Ramp Wipe'"), std::string::npos)
            << name;
    }
    // A text dumps as the writer writes it.
    ASSERT_EQ(run("dump " + toml.string()), 0);
    // Dumping a text written by the writer prints exactly that text.
    EXPECT_EQ(ReadFile(dir_ / "out.txt"), ReadFile(toml));
}

// The command line: dump and build through cwtool, compiled pictures
// included, and refusals that leave nothing behind.
TEST_F(SequenceTextTest, CwtoolDumpAndBuildRoundTripTheProduction) {
    const fs::path toml = dir_ / "rot.toml";
    const fs::path rebuilt = dir_ / "rot.cwk";
    const std::string tool = CWTOOL;
    // Dump with an output name also writes the production's pictures into rot.pictures beside the
    // text.
    ASSERT_EQ(std::system((tool + " dump " + DATA_DIR + "rot.cwk " + toml.string()).c_str()), 0);
    EXPECT_TRUE(fs::exists(dir_ / "rot.pictures" / "title.bmp"));
    // The build is compared with what Save writes for the loaded original, not with the original
    // file.
    ASSERT_EQ(std::system((tool + " build " + toml.string() + " " + rebuilt.string()).c_str()), 0);
    const fs::path saved = dir_ / "saved.cwk";
    ASSERT_EQ(Loaded(fs::path(DATA_DIR) / "rot.cwk")->Save(saved.c_str()), 1);
    EXPECT_EQ(ReadFile(saved), ReadFile(rebuilt));

    // A missing picture and a bad field: refused, no output.
    std::string text = ReadFile(toml);
    const size_t at = text.find("rot.pictures/moon.bmp");
    ASSERT_NE(at, std::string::npos);
    // 21 is the length of "rot.pictures/moon.bmp", so exactly that name is replaced by one of a
    // picture that does not exist.
    std::ofstream(dir_ / "missing.toml") << text.replace(at, 21, "rot.pictures/gone.bmp");
    const fs::path refused = dir_ / "refused.cwk";
    // 2>/dev/null hides the refusal message; only a nonzero status is required.
    EXPECT_NE(std::system((tool + " build " + (dir_ / "missing.toml").string() + " " +
                           refused.string() + " 2>/dev/null")
                              .c_str()),
              0);
    // This text names an unknown plug-in and gives no start or end.
    std::ofstream(dir_ / "bad.toml") << "[[track]]\n[[track.effect]]\nplugin = \"Nope\"\n";
    EXPECT_NE(std::system((tool + " build " + (dir_ / "bad.toml").string() + " " +
                           refused.string() + " 2>/dev/null")
                              .c_str()),
              0);
    // Neither refused build leaves the output file or a .txt beside it.
    EXPECT_FALSE(fs::exists(refused));
    EXPECT_FALSE(fs::exists(refused.string() + ".txt"));
}

}  // namespace
