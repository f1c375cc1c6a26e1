// The editor with productions of 2,000, 20,000 and 100,000 effects:
// - paint: the timeline drawn zoomed in (about the same boxes in view at
//   every size), milliseconds per paint;
// - preview: the frame at the playhead as it steps through the sequence,
//   milliseconds per frame;
// - undo: the bytes the history holds per deleted effect at 100,000 effects,
//   against a copy of the whole timeline (what a step held before).
// Paint and preview need an X display (run under xvfb-run); equal times at
// every size mean their cost follows what is in view, not the count.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "editor/document.h"
#include "editor/editor_window.h"
#include "editor/effect_editing.h"
#include "editor/sequence_snapshot.h"
#include "platform/ui/fltk_launcher_ui.h"
#include "platform/ui/fltk_timeline_box.h"
#include "platform/ui/message_box.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/sequence.h"

namespace {

constexpr int kTracks = 8;
constexpr int32_t kLength = 48;  // units per effect

int StaticBackground(TPluginManager& manager) {
    for (int i = 0; i < manager.count; ++i)
        if (std::strcmp(manager.At(i)->info.name, "Static Background") == 0) return i;
    return -1;
}

// count effects of Static Background (a plain colour) spread over the tracks,
// each after the one before.
void Fill(TSequence* sequence, TPluginManager& manager, int32_t count) {
    const int plugin = StaticBackground(manager);
    while (sequence->trackCount < kTracks) sequence->AppendTrack();
    TTrack* track = sequence->firstTrack;
    std::vector<TEffect*> last(kTracks, nullptr);
    for (int32_t i = 0; i < count; ++i) {
        const int t = i % kTracks;
        TTrack* on = track;
        for (int k = 0; k < t; ++k) on = on->next;
        auto* e = new TEffect(on);
        e->BindPlugin(&manager, plugin);
        e->start = (i / kTracks) * kLength;
        e->end = e->start + kLength - 1;
        e->InsertAfter(last[static_cast<size_t>(t)]);
        e->Fit();
        last[static_cast<size_t>(t)] = e;
    }
}

// One editor window for the display benchmarks, filled for each size.
struct Editor {
    RecordingMessageBoxes boxes;
    std::unique_ptr<EditorWindow> window;
    int32_t filled = -1;

    EditorWindow* For(int32_t count) {
        if (!window) {
            EditorOptions options;
            options.pluginPrefix = PLUGIN_DIR;
            options.dialogs = &boxes;
            window = std::make_unique<EditorWindow>(options);
            window->Show();
        }
        if (filled != count) {
            window->NewDocument();
            TSequence* s = window->Sequence();
            Fill(s, window->Plugins(), count);
            // Zoomed in on the middle: some two hundred boxes in view.
            while (s->zoom > 2) window->ZoomIn();
            window->ScrollTo(s->EndPosition() / 2 / s->zoom);
            for (int i = 0; i < 20; ++i) Fl::wait(0.005);
            filled = count;
        }
        return window.get();
    }
};

Editor& TheEditor() {
    static Editor editor;
    return editor;
}

void BM_TimelinePaint(benchmark::State& state) {
    if (!FltkLauncherUi::DisplayAvailable()) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    EditorWindow* editor = TheEditor().For(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        editor->Box().Redraw();
        Fl::flush();
    }
    state.counters["boxes_drawn"] = static_cast<double>(editor->Box().LastDrawnBoxes());
}
BENCHMARK(BM_TimelinePaint)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Preview(benchmark::State& state) {
    if (!FltkLauncherUi::DisplayAvailable()) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    EditorWindow* editor = TheEditor().For(static_cast<int32_t>(state.range(0)));
    const int32_t end = editor->Sequence()->EndPosition();
    int32_t position = 0;
    for (auto _ : state) {
        editor->SetPlayhead(position);
        editor->RenderPreview();
        position = (position + kLength / 3) % end;
    }
}
BENCHMARK(BM_Preview)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The history's bytes per deleted effect at 100,000 effects.
void BM_UndoMemoryPerEdit(benchmark::State& state) {
    TPluginManager manager;
    manager.loadImage = LoadImage;
    manager.imageFilter = ImageFilter;
    manager.Scan(PLUGIN_DIR, nullptr);
    EditorDocument document(&manager, nullptr, nullptr);
    Fill(document.Sequence(), manager, static_cast<int32_t>(state.range(0)));
    TSequence* s = document.Sequence();
    size_t copyBytes = 0;
    for (const TrackSnapshot& t : TakeSnapshot(*s).tracks)
        for (const EffectSnapshot& e : t.effects) copyBytes += e.Bytes();
    int64_t edits = 0;
    for (auto _ : state) {
        TTrack* track = s->firstTrack;
        for (int i = 0; i < static_cast<int>(edits % kTracks); ++i) track = track->next;
        TEffect* victim = track->firstEffect;
        for (int i = 0; victim && i < 1000; ++i) victim = victim->next;
        if (!victim) break;
        document.Change([victim] {
            DeleteEffect(victim);
            return true;
        });
        ++edits;
    }
    state.counters["bytes_per_edit"] = static_cast<double>(document.HistoryBytes()) /
                                       static_cast<double>(std::max<int64_t>(edits, 1));
    state.counters["copy_bytes"] = static_cast<double>(copyBytes);
    state.counters["steps"] = static_cast<double>(document.UndoSteps());
}
BENCHMARK(BM_UndoMemoryPerEdit)->Arg(100000)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
