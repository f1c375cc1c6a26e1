// A temporary installed layout (player, plugins, data) with recorded message
// boxes, the working folder in its player folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/dynlib/dynlib.h"
#include "platform/ui/message_box.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"

// Each test gets a fresh tree in the temporary folder, named by process id and test name, with the
// working folder set to its player folder so relative paths such as ../data/rot.cwk land inside
// it.
class RunTreeFixture : public testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::path(testing::TempDir()) /
                ("form_" + std::to_string(::getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left from an earlier run with the same process id and test name.
        std::filesystem::remove_all(root_);
        for (const char* folder : {"player", "plugins", "data"})
            std::filesystem::create_directories(root_ / folder);
        oldDirectory_ = std::filesystem::current_path();
        std::filesystem::current_path(root_ / "player");
        // Message boxes are recorded into boxes until the fixture is destroyed.
        scope_ = std::make_unique<ScopedMessageBoxes>(&boxes);
    }

    void TearDown() override {
        // The old working folder is restored first, so the tree is not the current folder when it
        // is removed.
        std::filesystem::current_path(oldDirectory_);
        std::filesystem::remove_all(root_);
    }

    void AddPlugin(const std::string& name) {
        // The plug-in is linked from the build's plug-in folder rather than copied.
        std::filesystem::create_symlink(std::string(TEST_PLUGIN_DIR) + name,
                                        root_ / "plugins" / name);
    }

    // Writes data/rot.cwk with one effect of plugin `name` on track 1.
    void WriteSequence(const std::string& name, int32_t start, int32_t end) {
        TPluginManager manager;
        manager.Scan((root_ / "plugins").string() + "/", nullptr);
        TSequence sequence;
        for (int i = 0; i < 4; ++i) sequence.AppendTrack();
        int32_t index = -1;
        // If several plug-ins end with name the last one wins; none found makes the assertion fail
        // and return.
        for (int32_t i = 0; i < manager.count; ++i)
            if (manager.At(i)->path.ends_with(name)) index = i;
        ASSERT_GE(index, 0);
        // The effect goes on the first of the four tracks just appended, over [start, end].
        auto* effect = new TEffect(sequence.firstTrack);
        effect->BindPlugin(&manager, index);
        effect->start = start;
        effect->end = end;
        effect->InsertAfter(nullptr);
        // Save reports success as 1.
        ASSERT_EQ(sequence.Save((root_ / "data" / "rot.cwk").c_str()), 1);
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& e : boxes.entries) texts.push_back(e.caption + ": " + e.text);
        return texts;
    }

    std::filesystem::path root_;
    std::filesystem::path oldDirectory_;
    RecordingMessageBoxes boxes;
    std::unique_ptr<ScopedMessageBoxes> scope_;
};

// The exported render log of the test plug-in library.
inline int32_t* RenderLog(const std::string& name, int32_t** count) {
    // The log and its count are exported variables read through pointers, so they stay live as
    // renders append.
    LibraryHandle library = LoadLibraryFile(std::string(TEST_PLUGIN_DIR) + name);
    *count = static_cast<int32_t*>(FindExport(library, "testRenderCount"));
    return static_cast<int32_t*>(FindExport(library, "testRenderLog"));
}
