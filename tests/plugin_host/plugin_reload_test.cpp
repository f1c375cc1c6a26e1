// A plug-in library rebuilt while its effects are in use: the watcher sees
// the new file, the reload releases the instances through the old library,
// and the next frame draws with the new code; a build that fails the checks
// leaves the effect in place, undrawn, until a good one comes.
#include "player/sequence/plugin_reload.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/ui/message_box.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/plugin_host/plugin_watcher.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"

namespace {

namespace fs = std::filesystem;

int32_t FakeLoadImage(uint32_t*, int32_t, int32_t, const char*, int32_t) {
    return 1;
}
char* FakeFilter(char* b) {
    return b;
}

// The test plug-in's settings after the two header words and its slot.
struct Counts {
    uint32_t colour;
    int32_t initCount;
    int32_t doneCount;
    int32_t renderCount;
};

class PluginReload : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) / ("reload_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        Build("good_effect.so", std::string(TEST_PLUGIN_DIR));
        manager_.loadImage = FakeLoadImage;
        manager_.imageFilter = FakeFilter;
        manager_.Scan(folder_.string() + "/", nullptr);
        ASSERT_EQ(manager_.count, 1);
        for (int i = 0; i < 4; ++i) sequence_.AppendTrack();
        effect_ = new TEffect(sequence_.firstTrack);
        effect_->BindPlugin(&manager_, 0);
        effect_->start = 0;
        effect_->end = 100;
        effect_->InsertAfter(nullptr);
        ASSERT_TRUE(player_.CreateSurfaces(32, 24));
        player_.sequence = &sequence_;
    }
    void TearDown() override {
        sequence_.ShutDownEffects();
        fs::remove_all(folder_);
    }

    // "Rebuilds" the plug-in as a linker does: another library in place of
    // effect.so (a new file under the name), with a later modification time.
    void Build(const std::string& name, const std::string& from) {
        const fs::path target = folder_ / "effect.so";
        const fs::path written = folder_ / "effect.so.new";
        fs::copy_file(from + name, written, fs::copy_options::overwrite_existing);
        fs::last_write_time(written,
                            fs::file_time_type::clock::now() + std::chrono::seconds(++builds_));
        fs::rename(written, target);
    }

    // The pixel the effect draws, or -1 when nothing was drawn.
    int64_t Drawn() {
        player_.RenderAt(50);
        return player_.drawn ? int64_t{player_.frame->pixels[0] & 0xFFFFFF} : -1;
    }
    Counts* SettingsCounts() {
        return reinterpret_cast<Counts*>(reinterpret_cast<uint8_t*>(effect_->settings) + 8 + 256);
    }

    fs::path folder_;
    int builds_ = 0;
    TPluginManager manager_;
    TSequence sequence_;
    TPlayer player_;
    TEffect* effect_ = nullptr;
};

TEST_F(PluginReload, ARebuiltLibraryIsSeenReloadedAndDrawsTheNewCode) {
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    TPlugin* plugin = manager_.At(0);
    PluginWatcher watcher(&manager_);
    EXPECT_TRUE(watcher.Poll().empty());
    EXPECT_EQ(Drawn(), 0xFF0000);
    EXPECT_EQ(SettingsCounts()->initCount, 1);

    // Seen once the file has stayed the same for a poll.
    Build("tinted_effect.so", TEST_EXTRA_PLUGIN_DIR);
    EXPECT_TRUE(watcher.Poll().empty());
    ASSERT_EQ(watcher.Poll(), std::vector<TPlugin*>{plugin});
    EXPECT_TRUE(watcher.Poll().empty());

    const std::string line = ReloadPlugin(&manager_, plugin, &sequence_);
    EXPECT_EQ(line, "Plug-in Test Effect reloaded from " + (folder_ / "effect.so").string() +
                        " (1 effect).");
    // Released through the old library, initialised by the new one at the
    // next frame; the same plug-in object, the same settings.
    EXPECT_EQ(SettingsCounts()->doneCount, 1);
    EXPECT_EQ(effect_->initialised, 0);
    EXPECT_EQ(manager_.At(0), plugin);
    EXPECT_EQ(effect_->plugin, plugin);
    EXPECT_EQ(Drawn(), 0xFF0000 ^ 0x00FFFF);
    EXPECT_EQ(SettingsCounts()->initCount, 2);
    EXPECT_EQ(SettingsCounts()->colour, 0xFF0000u);

    // Builds that fail the checks: the effect stays, unbound and undrawn,
    // with the check's message.
    struct Broken {
        std::string file;
        std::string from;
        std::string message;
    };
    const std::vector<Broken> broken = {
        {"no_icon.so", TEST_PLUGIN_DIR, "no icon."},
        {"no_newdata.so", TEST_PLUGIN_DIR, "Could not find plugin function: newdata."},
        {"not_a_library.so", TEST_PLUGIN_DIR, "could not load dll."},
        {"good_fader.so", TEST_PLUGIN_DIR,
         "the rebuilt library describes another plug-in (name, category, layout, settings size "
         "or kind changed)."},
    };
    for (const Broken& b : broken) {
        Build(b.file, b.from);
        watcher.Poll();
        ASSERT_EQ(watcher.Poll().size(), 1u) << b.file;
        EXPECT_EQ(ReloadPlugin(&manager_, plugin, &sequence_),
                  "Plug-in Test Effect rebuilt but refused (" + (folder_ / "effect.so").string() +
                      ": " + b.message + "); 1 effect stays unbound until a good build appears.")
            << b.file;
        EXPECT_FALSE(plugin->Usable()) << b.file;
        EXPECT_EQ(Drawn(), -1) << b.file;
        EXPECT_EQ(effect_->plugin, plugin) << b.file;
        EXPECT_EQ(SettingsCounts()->colour, 0xFF0000u) << b.file;
        // What a stored file needs is kept.
        EXPECT_STREQ(plugin->info.name, "Test Effect") << b.file;
    }
    EXPECT_TRUE(boxes.entries.empty());

    // A good build binds the effect again.
    Build("good_effect.so", TEST_PLUGIN_DIR);
    watcher.Poll();
    ASSERT_EQ(watcher.Poll().size(), 1u);
    EXPECT_NE(ReloadPlugin(&manager_, plugin, &sequence_).find("reloaded"), std::string::npos);
    EXPECT_TRUE(plugin->Usable());
    EXPECT_EQ(Drawn(), 0xFF0000);
}

}  // namespace
