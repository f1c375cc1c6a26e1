// What `cwtool build` does with a text of many effects (read the text, write
// the sequence file): effects per second with every effect on one track and
// spread over eight. Equal rates mean the work is linear in a track's effects.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/ui/message_box.h"
#include "player/plugin_host/plugin.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/sequence.h"
#include "player/sequence/text/sequence_text.h"

namespace {

// Effects written into the text: all of them on one track, or 12,500 on each of eight.
constexpr int32_t kEffects = 100000;
// Positions each effect spans: effect i runs from 12 * i to 12 * i + 11, so neighbouring effects
// touch without overlapping.
constexpr int32_t kLength = 12;

// A manager that knows one plug-in by its description (no library).
TPluginManager& Manager() {
    // Built once per process, and the count check adds the single plug-in only on the first call,
    // so every caller gets the same manager.
    static TPluginManager manager;
    if (manager.count == 0) {
        auto* p = new TPlugin();
        std::strcpy(p->info.name, "Static Background");
        std::strcpy(p->info.category, "Default");
        p->info.settingsSize = 16;
        p->info.layoutTag = PLUGIN_LAYOUT_TAG;
        manager.plugins[manager.count++] = p;
    }
    return manager;
}

// The effects in order, spread over tracks tracks.
std::string Text(int32_t tracks) {
    // The header always declares eight tracks; the loop at the end adds empty ones, so the text
    // has eight however many are filled.
    std::string text = "version = 4\nrate = 0.125\ntracks = 8\n";
    // Integer division: 100000 / 8 gives 12500 per track, so both arguments write 100000 effects
    // in all.
    const int32_t perTrack = kEffects / tracks;
    for (int32_t t = 0; t < tracks; ++t) {
        text += "\n[[track]]\n";
        for (int32_t i = 0; i < perTrack; ++i) {
            const int32_t start = i * kLength;
            text +=
                "[[track.effect]]\nplugin = 'Static Background'\nstart = " + std::to_string(start) +
                "\nend = " + std::to_string(start + kLength - 1) + "\n";
        }
    }
    for (int32_t t = tracks; t < 8; ++t) text += "\n[[track]]\n";
    return text;
}

void BM_BuildFromText(benchmark::State& state) {
    const auto tracks = static_cast<int32_t>(state.range(0));
    const std::string text = Text(tracks);
    // The process id keeps runs going at the same time from writing the same file.
    const std::string out = "/tmp/cw_build_bench_" + std::to_string(::getpid()) + ".cws";
    RecordingMessageBoxes boxes;
    // Any question Save raises, such as overwriting the file left by the previous repetition, is
    // answered yes.
    boxes.answer = IDYES;
    ScopedMessageBoxes scope(&boxes);
    for (auto _ : state) {
        TSequence sequence;
        for (int i = 0; i < 4; ++i) sequence.AppendTrack();
        SequenceTextFiles files;
        std::string error;
        if (!ReadSequenceText(text, "bench.toml", &Manager(), &sequence, &files, &error))
            state.SkipWithError(error.c_str());
        if (sequence.Save(out.c_str()) != 1) state.SkipWithError("not saved");
    }
    // Items are effects, so the items_per_second counter is effects built per second.
    state.SetItemsProcessed(state.iterations() * kEffects);
    std::remove(out.c_str());
    std::remove((out + ".txt").c_str());
}
// One iteration per repetition and three repetitions; the reporter reads their median.
BENCHMARK(BM_BuildFromText)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Only the median aggregate is kept, keyed by the argument string, "1" or "8".
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end()) rates_[run.run_name.args] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nBuild of %d effects from text, effects per second (median):\n", kEffects);
        for (const auto& [tracks, rate] : rates_)
            std::printf("  on %s track(s): %12.0f\n", tracks.c_str(), rate);
        // The ratio needs both track counts; with a filter that runs only one, just the rates are
        // printed.
        if (rates_.size() == 2)
            std::printf("  eight tracks / one track: %.2f (1.00: a track's length costs nothing)\n",
                        rates_["8"] / rates_["1"]);
    }

private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
