// Live reload in the editor: a plug-in library rebuilt in the plug-in
// folder is reloaded without a restart and the preview shows its new output;
// a build that fails the checks leaves the effect in place, undrawn, until a
// good build comes.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/editor_window.h"
#include "editor/export_progress.h"
#include "editor/export_video.h"
#include "editor/log_pane.h"
#include "editor/preview_view.h"
#include "editor/ruler_view.h"
#include "player/sequence/sequence.h"
#include "tests/editor/editor_events.h"
#include "video_probe.h"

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

    // Written over in place, as a plain copy does: the editor runs the
    // library from a copy of its own, so nothing in use changes under it.
    fs::copy_file(std::string(TEST_PLUGIN_DIR) + "no_icon.so", plugins / "effect.so",
                  fs::copy_options::overwrite_existing);
    fs::last_write_time(plugins / "effect.so",
                        fs::file_time_type::clock::now() + std::chrono::seconds(++builds));
    EXPECT_EQ(shown(), 0xFF0000u ^ 0x00FFFFu);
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

// Two static colour fills, the second from 1000 on a second track.
std::string Piece(const std::string& first, const std::string& second) {
    auto effect = [](int start, int end, const std::string& colour) {
        return "[[track.effect]]\nplugin = 'Static Background'\nstart = " + std::to_string(start) +
               "\nend = " + std::to_string(end) + "\n\n[track.effect.settings]\ncolor = \"" +
               colour + "\"\nusePicture = false\n\n";
    };
    return "version = 4\nrate = 0.0625\ntracks = 4\n\n[[track]]\n\n" + effect(0, 999, first) +
           "[[track]]\n\n" + effect(1000, 1999, second) + "[[track]]\n\n[[track]]\n";
}

TEST_F(EditorReloadTest, TheOpenTextChangedOnDiskIsReloadedAsOneStepKeepingTheView) {
    const fs::path file = dir_ / "piece.toml";
    int writes = 0;
    auto write = [&](const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
        fs::last_write_time(file,
                            fs::file_time_type::clock::now() + std::chrono::seconds(++writes));
    };
    write(Piece("#FF0000", "#0000FF"));
    EditorWindow editor(Options());
    ASSERT_TRUE(ShowAndOpen(editor, "piece.toml"));
    auto poll = [&] {
        editor.PollFiles();
        editor.PollFiles();
        Settle();
    };
    auto shown = [&] {
        editor.RenderPreview();
        const auto& pixels = editor.Preview().Pixels();
        return pixels.empty() ? 0xFFFFFFFFu : pixels[0] & 0xFFFFFFu;
    };
    poll();  // the editor starts watching the file it has open
    editor.ZoomIn();
    editor.ZoomIn();
    editor.SetPlayhead(500);
    editor.ScrollTo(40);
    const int32_t zoom = editor.Sequence()->zoom;
    const int32_t scroll = editor.Sequence()->scroll;
    TEffect* first = editor.Sequence()->firstTrack->firstEffect;
    editor.Sequence()->selectedEffect = first;
    ASSERT_EQ(shown(), 0xFF0000u);

    write(Piece("#00FF00", "#0000FF"));
    poll();
    EXPECT_EQ(editor.Log().Line(0), "Reloaded " + file.string() + " (changed on disk).");
    EXPECT_EQ(shown(), 0x00FF00u);
    EXPECT_EQ(editor.Playhead(), 500);
    EXPECT_EQ(editor.Sequence()->zoom, zoom);
    EXPECT_EQ(editor.Sequence()->scroll, scroll);
    EXPECT_NE(editor.Sequence()->selectedEffect, nullptr);
    EXPECT_FALSE(editor.Document().Modified());
    EXPECT_EQ(editor.Document().UndoSteps(), 1u);
    // One step back is the text as it was.
    EXPECT_TRUE(editor.Undo());
    EXPECT_EQ(shown(), 0xFF0000u);
    EXPECT_TRUE(editor.Redo());
    EXPECT_EQ(shown(), 0x00FF00u);

    // A mistake is not taken: the log names the file, the line and the field.
    std::string mistaken = Piece("#00FF00", "#0000FF");
    mistaken.replace(mistaken.find("start = 1000"), 12, "start = 'soon'");
    write(mistaken);
    poll();
    const std::string reason = editor.Log().Line(1);
    EXPECT_NE(reason.find(file.string() + ":20"), std::string::npos) << reason;
    EXPECT_NE(reason.find("start"), std::string::npos) << reason;
    EXPECT_EQ(editor.Log().Line(0),
              file.string() + " was not reloaded: the document is as it was.");
    EXPECT_EQ(shown(), 0x00FF00u);

    // Over unsaved edits the editor asks; No keeps them, Yes reloads.
    editor.ToggleSelected();
    ASSERT_TRUE(editor.Document().Modified());
    boxes_.answer = IDNO;
    write(Piece("#FFFF00", "#0000FF"));
    poll();
    ASSERT_FALSE(boxes_.entries.empty());
    EXPECT_EQ(boxes_.entries.back().caption, "Reload");
    EXPECT_EQ(editor.Log().Line(0), file.string() + " was not reloaded: the unsaved changes stay.");
    EXPECT_TRUE(editor.Document().Modified());
    boxes_.answer = IDYES;
    write(Piece("#FFFFFF", "#0000FF"));
    poll();
    EXPECT_EQ(editor.Log().Line(0), "Reloaded " + file.string() + " (changed on disk).");
    EXPECT_FALSE(editor.Document().Modified());
    EXPECT_EQ(shown(), 0xFFFFFFu);

    // The editor's own save is not a change on disk.
    const size_t steps = editor.Document().UndoSteps();
    editor.ToggleSelected();
    ASSERT_EQ(editor.SaveFile(), 1);
    poll();
    EXPECT_EQ(editor.Document().UndoSteps(), steps + 1);
    EXPECT_EQ(editor.Log().Line(0).rfind("Saved", 0), 0u) << editor.Log().Line(0);
}

TEST_F(EditorReloadTest, TheMusicsWaveformIsComputedInTheBackgroundAndDrawnUnderTheRuler) {
    EditorOptions options = Options();
    options.musicFile = std::string(DATA_DIR) + "mirador.mp3";
    options.soundLibrary = std::string(PLAYER_DIR) + "audiodec.so";
    EditorWindow editor(options);
    ASSERT_TRUE(ShowAndOpen(editor));
    const auto began = std::chrono::steady_clock::now();
    // The window answers while it is computed.
    int polls = 0;
    while (!editor.MusicWaveform().Ready() &&
           std::chrono::steady_clock::now() - began < std::chrono::minutes(2)) {
        editor.PollFiles();
        Fl::wait(0.01);
        ++polls;
    }
    ASSERT_TRUE(editor.MusicWaveform().Ready()) << editor.MusicWaveform().Problem();
    editor.PollFiles();
    EXPECT_EQ(editor.Log().Line(0).rfind("Waveform of " + options.musicFile + " computed in ", 0),
              0u)
        << editor.Log().Line(0);

    // What a frame costs where the production is heaviest, with the ruler
    // and its waveform drawn each time (the whole production in view, and
    // close up).
    TSequence* s = editor.Sequence();
    auto frameCost = [&](int32_t position, int frames) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            editor.SetPlayhead(position + (i & 1));
            editor.RenderPreview();
            editor.Ruler().redraw();
            Fl::flush();
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                   .count() /
               frames;
    };
    int32_t heaviest = 0;
    double worst = 0;
    for (int32_t p = s->StartPosition(); p < s->EndPosition(); p += 40) {
        const double cost = frameCost(p, 1);
        if (cost > worst) {
            worst = cost;
            heaviest = p;
        }
    }
    editor.ZoomToFit();
    const double fitted = frameCost(heaviest, 30);
    const auto drawWaveform = editor.Ruler().onDrawBackground;
    editor.Ruler().onDrawBackground = nullptr;
    const double plain = frameCost(heaviest, 30);
    editor.Ruler().onDrawBackground = drawWaveform;
    if (const char* shot = std::getenv("CW_WAVEFORM_SCREENSHOT")) {
        editor.Ruler().redraw();
        Fl::flush();
        editor.SaveScreenshot(shot);
    }
    for (int i = 0; i < 5; ++i) editor.ZoomIn();
    const double close = frameCost(heaviest, 30);
    std::printf(
        "waveform: computed in %.3f s (%d polls meanwhile); frame at position %d, the heaviest: "
        "%.2f ms with the whole production in view (%.2f ms without the waveform), %.2f ms close "
        "up\n",
        editor.MusicWaveform().Seconds(), polls, heaviest, fitted, plain, close);
}

TEST_F(EditorReloadTest, ExportVideoCapturesTheDocumentAsItStandsWhileTheWindowGoesOn) {
    EditorOptions options = Options();
    options.playerProgram = std::string(PLAYER_DIR) + "CWPlayer";
    options.musicFile = std::string(DATA_DIR) + "mirador.mp3";
    EditorWindow editor(options);
    ASSERT_TRUE(ShowAndOpen(editor));
    // An edit not saved: the export has it (the production ends at 1999).
    TSequence* s = editor.Sequence();
    editor.Document().Change([&] {
        for (TTrack* t = s->firstTrack; t; t = t->next)
            for (TEffect* e = t->firstEffect; e;) {
                TEffect* next = e->next;
                if (e->start >= 2000) {
                    e->Remove();
                } else if (e->end >= 2000) {
                    e->end = 1999;
                }
                e = next;
            }
        return true;
    });
    ASSERT_EQ(s->EndPosition(), 1999);
    auto finish = [&](const std::function<void()>& meanwhile) {
        int turns = 0;
        const auto began = std::chrono::steady_clock::now();
        while (editor.Export().Running() &&
               std::chrono::steady_clock::now() - began < std::chrono::minutes(3)) {
            Fl::wait(0.02);
            if (meanwhile) meanwhile();
            ++turns;
        }
        Settle();
        return turns;
    };
    const fs::path out = dir_ / "out.mp4";
    ASSERT_TRUE(editor.ExportVideo(out.string(), 10, 160, 120));
    ASSERT_NE(editor.ExportWindow(), nullptr);
    EXPECT_TRUE(editor.ExportWindow()->shown());
    // The editor goes on meanwhile: the preview follows the playhead.
    int32_t playhead = 0;
    const int turns = finish([&] { editor.SetPlayhead(playhead += 7); });
    EXPECT_GT(turns, 1);
    ASSERT_EQ(editor.Export().Poll(), VideoExport::State::Done) << editor.Export().Message();
    EXPECT_EQ(editor.Log().Line(0).rfind("Wrote " + out.string() + ": ", 0), 0u)
        << editor.Log().Line(0);
    EXPECT_FALSE(editor.ExportWindow()->shown());
    const ProbedFile probe = ProbeVideoFile(out.string());
    ASSERT_EQ(probe.error, "");
    EXPECT_EQ(probe.video.width, 160);
    EXPECT_EQ(probe.video.height, 120);
    // Frames at 10 per second (6.25 units apart) until the position reaches
    // the end: frame 320 is at 2000.
    EXPECT_EQ(probe.video.decoded, 321);
    EXPECT_EQ(probe.audio.sampleRate, 44100);

    // Cancel: the capture stops and leaves no file.
    const fs::path cancelled = dir_ / "cancelled.mp4";
    ASSERT_TRUE(editor.ExportVideo(cancelled.string(), 10, 160, 120));
    editor.ExportWindow()->CancelButton()->do_callback();
    finish(nullptr);
    EXPECT_EQ(editor.Export().Poll(), VideoExport::State::Cancelled);
    EXPECT_EQ(editor.Log().Line(0),
              "The export was cancelled; " + cancelled.string() + " was not written.");
    EXPECT_FALSE(fs::exists(cancelled));
    EXPECT_FALSE(fs::exists(cancelled.string() + ".part"));
}

}  // namespace
