// Live reload in the editor: a plug-in library rebuilt in the plug-in
// folder is reloaded without a restart and the preview shows its new output;
// a build that fails the checks leaves the effect in place, undrawn, until a
// good build comes.
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "editor/editor_window.h"
#include "editor/log_pane.h"
#include "editor/preview_view.h"
#include "player/sequence/sequence.h"
#include "tests/editor/editor_events.h"

namespace fs = std::filesystem;

namespace {

using EditorReloadTest = EditorWindowTest;

TEST_F(EditorReloadTest, ARebuiltPluginIsReloadedAndThePreviewShowsItsNewCode) {
    const fs::path plugins = dir_ / "plugins";
    fs::create_directories(plugins);
    int builds = 0;
    // As a linker writes it: a new file under the name, newer than the last.
    auto build = [&](const std::string& from) {
        const fs::path written = plugins / "effect.so.new";
        fs::copy_file(from, written, fs::copy_options::overwrite_existing);
        fs::last_write_time(written,
                            fs::file_time_type::clock::now() + std::chrono::seconds(++builds));
        fs::rename(written, plugins / "effect.so");
    };
    build(std::string(TEST_PLUGIN_DIR) + "good_effect.so");

    EditorOptions options = Options();
    options.pluginPrefix = plugins.string() + "/";
    EditorWindow editor(options);
    editor.Show();
    Settle();
    ASSERT_EQ(editor.Plugins().count, 1);
    TSequence* sequence = editor.Sequence();
    editor.Document().Change([&] {
        auto* effect = new TEffect(sequence->firstTrack);
        effect->BindPlugin(&editor.Plugins(), 0);
        effect->start = 0;
        effect->end = 1000;
        effect->InsertAfter(nullptr);
        return true;
    });
    TEffect* effect = sequence->firstTrack->firstEffect;
    auto shown = [&] {
        editor.SetPlayhead(10);
        editor.RenderPreview();
        const auto& pixels = editor.Preview().Pixels();
        return pixels.empty() ? 0xFFFFFFFFu : pixels[0] & 0xFFFFFFu;
    };
    // Two polls: a change is taken once the file has settled.
    auto poll = [&] {
        editor.PollFiles();
        editor.PollFiles();
        Settle();
    };
    EXPECT_EQ(shown(), 0xFF0000u);

    build(std::string(TEST_EXTRA_PLUGIN_DIR) + "tinted_effect.so");
    poll();
    EXPECT_EQ(editor.Log().Line(0), "Plug-in Test Effect reloaded from " +
                                        (plugins / "effect.so").string() + " (1 effect).");
    EXPECT_EQ(shown(), 0xFF0000u ^ 0x00FFFFu);

    build(std::string(TEST_PLUGIN_DIR) + "no_icon.so");
    poll();
    EXPECT_NE(editor.Log().Line(0).find("rebuilt but refused"), std::string::npos);
    EXPECT_NE(editor.Log().Line(0).find(": no icon.); 1 effect stays unbound"), std::string::npos)
        << editor.Log().Line(0);
    EXPECT_EQ(shown(), 0u);  // nothing drawn
    EXPECT_EQ(sequence->firstTrack->firstEffect, effect);

    build(std::string(TEST_PLUGIN_DIR) + "good_effect.so");
    poll();
    EXPECT_NE(editor.Log().Line(0).find("reloaded"), std::string::npos);
    EXPECT_EQ(shown(), 0xFF0000u);
    EXPECT_EQ(sequence->firstTrack->firstEffect, effect);
    EXPECT_FALSE(editor.Document().CanRedo());
}

}  // namespace
