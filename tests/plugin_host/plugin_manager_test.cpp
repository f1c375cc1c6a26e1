/*
 * Tests TPluginManager against a folder of prepared libraries named by TEST_PLUGIN_DIR. It checks
 * which libraries enter its table, the warnings raised, which stay loaded, lookup by description,
 * and the text Describe produces. Empty, missing and overfull folders are covered too. Tests that
 * scan the prepared libraries first install RecordingMessageBoxes through ScopedMessageBoxes.
 * Warnings are then recorded in order, with their text, the library path and the icon.
 */
#include "player/plugin_host/plugin_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/ui/message_box.h"

namespace {

const std::string kDir = TEST_PLUGIN_DIR;

struct RecordingStatus : StatusControl {
    // Keeps every status text in order; Scan reports one per file it looks at.
    void SetStatus(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// Always returns 1 and leaves the pixels alone.
int32_t FakeLoadImage(uint32_t*, int32_t, int32_t, const char*, int32_t) {
    return 1;
}
// Returns the buffer unchanged.
char* FakeFilter(char* b) {
    return b;
}

TEST(PluginManager, AcceptsGoodLibrariesAndWarnsOncePerFaultyOne) {
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    RecordingStatus status;
    TPluginManager manager;
    manager.loadImage = FakeLoadImage;
    manager.imageFilter = FakeFilter;
    // Scan returns 1 even when some libraries are rejected.
    EXPECT_EQ(manager.Scan(kDir, &status), 1);

    // Files come in name order; the accepted ones fill the table from 0.
    EXPECT_EQ(status.texts, (std::vector<std::string>{
                                "good_effect.so", "good_fader.so", "kind_three.so", "kind_zero.so",
                                "no_icon.so", "no_newdata.so", "not_a_library.so", "twin_effect.so",
                                "underscored.so", "wrong_version.so"}));
    // Six of the ten files are rejected, leaving good_effect, good_fader, twin_effect and
    // underscored at 0 to 3. So index 1 is the fader and index 3 is underscored.
    ASSERT_EQ(manager.count, 4);
    EXPECT_EQ(manager.At(0)->path, kDir + "good_effect.so");
    EXPECT_EQ(manager.At(1)->kind, 1);
    EXPECT_STREQ(manager.At(3)->info.name, "Underscored");
    EXPECT_NE(manager.At(3)->render, nullptr);
    EXPECT_NE(manager.At(3)->newdata, nullptr);
    EXPECT_EQ(manager.At(0)->info.settingsSize, 280);

    using Entry = RecordingMessageBoxes::Entry;
    const int warning = MB_ICONEXCLAMATION;
    // One warning per rejected file, in name order; both kind files get the same text.
    EXPECT_EQ(
        boxes.entries,
        (std::vector<Entry>{
            {"pluginto failed: must be fader or effect. (could also indicate a calling failure)",
             kDir + "kind_three.so", warning},
            {"pluginto failed: must be fader or effect. (could also indicate a calling failure)",
             kDir + "kind_zero.so", warning},
            {"no icon.", kDir + "no_icon.so", warning},
            {"Could not find plugin function: newdata.", kDir + "no_newdata.so", warning},
            {"could not load dll.", kDir + "not_a_library.so", warning},
            {"pluginto failed: wrong interface version.", kDir + "wrong_version.so", warning},
        }));
}

TEST(PluginManager, RejectedLibrariesAreClosedAndAcceptedOnesStay) {
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    TPluginManager manager;
    manager.Scan(kDir, nullptr);
    // Rejected before and after the handshake alike.
    for (const char* name :
         {"kind_three.so", "kind_zero.so", "no_icon.so", "no_newdata.so", "wrong_version.so"})
        EXPECT_FALSE(LibraryIsLoaded(kDir + name)) << name;
    for (int32_t i = 0; i < manager.count; ++i)
        EXPECT_TRUE(LibraryIsLoaded(manager.At(i)->path)) << manager.At(i)->path;
}

TEST(PluginManager, FindsTheFirstMatchingDescription) {
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    TPluginManager manager;
    manager.Scan(kDir, nullptr);
    PluginInfo wanted = manager.At(0)->info;
    EXPECT_EQ(manager.Find(&wanted), manager.At(0));  // good_effect before its twin
    // Changing the settings size alone breaks the match.
    wanted.settingsSize += 4;
    EXPECT_EQ(manager.Find(&wanted), nullptr);
    wanted = manager.At(0)->info;
    wanted.name[0] = 't';  // names compare with letter case
    EXPECT_EQ(manager.Find(&wanted), nullptr);
    EXPECT_EQ(manager.Find(nullptr), nullptr);

    std::vector<std::string> lines;
    manager.Describe(lines);
    // Three lines per accepted plugin, giving name, data size and type, so lines[3] starts the
    // fader.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "Test Effect <Default> ");
    EXPECT_EQ(lines[1], "  Datasize:280");
    EXPECT_EQ(lines[2], "  Type: Effect");
    EXPECT_EQ(lines[3], "Test Fader <Fader> ");
    EXPECT_EQ(lines[5], "  Type: Fader");
}

TEST(PluginManager, EmptyFolderLeavesTheManagerEmpty) {
    const std::string empty = testing::TempDir() + "no_plugins/";
    std::filesystem::create_directories(empty);
    TPluginManager manager;
    EXPECT_EQ(manager.Scan(empty, nullptr), 1);
    EXPECT_EQ(manager.count, 0);
    // A folder that does not exist is not an error either.
    EXPECT_EQ(manager.Scan(testing::TempDir() + "missing_folder/", nullptr), 1);
}

TEST(PluginManager, StopsAtTheEndOfItsTable) {
    const std::string many = testing::TempDir() + "many_plugins/";
    // Cleared first, since create_symlink throws when a link from an earlier run already exists.
    std::filesystem::remove_all(many);
    std::filesystem::create_directories(many);
    for (int i = 0; i < TPluginManager::kMaxPlugins + 3; ++i) {
        char name[32];
        // Zero-padded names keep name order equal to number order.
        std::snprintf(name, sizeof(name), "p%04d.so", i);
        std::filesystem::create_symlink(kDir + "good_effect.so", many + name);
    }
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    TPluginManager manager;
    EXPECT_EQ(manager.Scan(many, nullptr), 1);
    EXPECT_EQ(manager.count, TPluginManager::kMaxPlugins);
    // A single warning saying the table is full, not one per library left out.
    ASSERT_EQ(boxes.entries.size(), 1u);
    EXPECT_NE(boxes.entries[0].text.find("full"), std::string::npos);
    std::filesystem::remove_all(many);
}

}  // namespace
