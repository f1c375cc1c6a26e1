// Every frame of the bundled production composed in order, as the player
// composes them: TPlayer::RenderAt at each timeline position from start to
// end. Reports frames per second as a multiple of 60 and the heaviest
// position, whose composition must stay under a tenth of a 60 Hz frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "player/images/image_loader.h"
#include "player/images/picture_cache.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/effects_ahead.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"

namespace {

// The sequence measured, from the player's folder: the production, or
// another compiled sequence given with --sequence=FILE (a single shot).
std::string sequenceFile = "../data/rot.cwk";

struct Production {
    Production() {
        // Scenes and pictures are named as the player finds them from its folder.
        if (chdir(PLAYER_DIR) != 0) return;
        manager.loadImage = LoadImage;
        manager.imageFilter = ImageFilter;
        manager.Scan(PLUGIN_DIR, nullptr);
        for (int i = 0; i < 4; ++i) sequence.AppendTrack();
        loaded = sequence.Load(sequenceFile.c_str(), &manager) == 1;
        player.CreateSurfaces(320, 240);
        player.sequence = &sequence;
    }
    TPluginManager manager;
    TSequence sequence;
    TPlayer player;
    bool loaded = false;
};

Production& Loaded() {
    static Production production;
    return production;
}

// The heaviest position found by BM_EveryFrame, for BM_HeaviestFrame.
int32_t heaviestPosition = 0;

// Processor time of this thread for fn: time the machine gives to others is
// not counted.
template <typename Fn>
double ThreadSeconds(Fn&& fn) {
    timespec t0, t1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    fn();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    return static_cast<double>(t1.tv_sec - t0.tv_sec) +
           static_cast<double>(t1.tv_nsec - t0.tv_nsec) * 1e-9;
}

// The heaviest of times[] at the positions where an effect starts.
std::pair<double, int32_t> HeaviestStart(const TSequence& sequence, int32_t start, int32_t end,
                                         const std::vector<double>& times) {
    double heaviest = 0;
    int32_t at = start;
    for (TTrack* track = sequence.firstTrack; track; track = track->next)
        for (TEffect* e = track->firstEffect; e; e = e->next)
            if (e->start >= start && e->start <= end &&
                times[static_cast<size_t>(e->start - start)] > heaviest) {
                heaviest = times[static_cast<size_t>(e->start - start)];
                at = e->start;
            }
    return {heaviest, at};
}

// One pass over the whole timeline per iteration, as the playback loop plays
// it: the effects of the first second prepared before the clock starts, then
// at every position the frame composed, the instances behind it released and
// the effects of the coming second prepared, one instance at a time, in the
// time between frames. All of them are shut down after the pass, so each pass
// initialises every effect again. Each position is composed four times: the
// first time is the frame as shown (with whatever it still had to prepare
// itself), the others give the steady frame. Each position's time is its
// fastest, which keeps most of a busy machine's interruptions out.
// Preparation between frames is counted apart, per instance: the loop runs
// one at least in every turn, so the heaviest one is what a turn can cost on
// top of its frame. For comparison, a pass with every instance prepared by its
// first frame and no picture kept (as before both) gives the heaviest first
// frame on demand.
void BM_EveryFrame(benchmark::State& state) {
    Production& p = Loaded();
    if (!p.loaded) {
        state.SkipWithError("the production did not load");
        return;
    }
    const int32_t start = p.sequence.StartPosition(), end = p.sequence.EndPosition();
    const size_t count = static_cast<size_t>(end - start + 1);
    auto timed = [&](int32_t position) {
        return ThreadSeconds([&] { benchmark::DoNotOptimize(p.player.RenderAt(position)); });
    };

    // On demand, nothing kept: the first frames as the loop made them before.
    PictureCache& pictures = LoaderPictureCache();
    const size_t pictureLimit = pictures.Limit();
    pictures.SetLimit(0);
    std::vector<double> onDemand(count, 1e9);
    for (int32_t position = start; position <= end; ++position) {
        const size_t i = static_cast<size_t>(position - start);
        onDemand[i] = timed(position);
        p.sequence.ReleasePassedEffects(position);
    }
    p.sequence.ShutDownEffects();
    pictures.SetLimit(pictureLimit);
    pictures.Clear();

    EffectsAhead ahead(&p.player);
    const int32_t second = EffectsAhead::SecondOf(p.sequence.rate);
    std::vector<double> first(count, 1e9), steady(count, 1e9);
    double beforeClock = 0, heaviestPreparation = 0, preparationTotal = 0;
    int32_t heaviestPreparationAt = start;
    auto prepareAhead = [&](int32_t position) {
        double total = 0;
        for (;;) {
            bool prepared = false;
            const double t = ThreadSeconds([&] { prepared = ahead.PrepareNext(position, second); });
            if (!prepared) break;
            total += t;
            if (position >= start && t > heaviestPreparation)
                heaviestPreparation = t, heaviestPreparationAt = position;
        }
        return total;
    };
    for (auto _ : state) {
        beforeClock = prepareAhead(start - 1);
        preparationTotal = 0;
        for (int32_t position = start; position <= end; ++position) {
            const size_t i = static_cast<size_t>(position - start);
            first[i] = std::min(first[i], timed(position));
            for (int repeat = 0; repeat < 3; ++repeat)
                steady[i] = std::min(steady[i], timed(position));
            p.sequence.ReleasePassedEffects(position);
            preparationTotal += prepareAhead(position);
        }
        p.sequence.ShutDownEffects();
    }
    const PictureCacheCounts kept = pictures.Counts();
    // A single composition can still be slowed by the machine's other work,
    // so the twenty slowest positions are composed again, 50 times each, and
    // the one whose median is highest is the heaviest frame.
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    const size_t candidates = std::min<size_t>(20, count);
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(candidates),
                      order.end(), [&](size_t a, size_t b) { return steady[a] > steady[b]; });
    double heaviestTime = 0;
    for (size_t k = 0; k < candidates; ++k) {
        const int32_t position = start + static_cast<int32_t>(order[k]);
        std::vector<double> times(50);
        for (double& t : times) t = timed(position);
        std::nth_element(times.begin(), times.begin() + 25, times.end());
        if (times[25] > heaviestTime) heaviestTime = times[25], heaviestPosition = position;
    }
    p.sequence.ShutDownEffects();
    // The first frames of effects, and the heaviest frame of all with them.
    const auto [heaviestStart, heaviestStartAt] = HeaviestStart(p.sequence, start, end, first);
    const auto [onDemandStart, onDemandStartAt] = HeaviestStart(p.sequence, start, end, onDemand);
    double total = 0;
    for (double t : steady) total += t;
    state.counters["frames_per_second"] = static_cast<double>(count) / total;
    state.counters["heaviest_position"] = heaviestPosition;
    state.counters["heaviest_ms"] = heaviestTime * 1000;
    state.counters["heaviest_start_position"] = heaviestStartAt;
    state.counters["heaviest_start_ms"] = heaviestStart * 1000;
    state.counters["on_demand_start_position"] = onDemandStartAt;
    state.counters["on_demand_start_ms"] = onDemandStart * 1000;
    state.counters["preparation_position"] = heaviestPreparationAt;
    state.counters["preparation_ms"] = heaviestPreparation * 1000;
    state.counters["preparation_total_ms"] = preparationTotal * 1000;
    state.counters["before_clock_ms"] = beforeClock * 1000;
    state.counters["pictures_kept"] = static_cast<double>(kept.entries);
    state.counters["picture_bytes"] = static_cast<double>(kept.bytes);
    state.counters["picture_hits"] = static_cast<double>(kept.hits);
}
BENCHMARK(BM_EveryFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

// The heaviest position alone, composed again and again (its effects stay
// initialised).
void BM_HeaviestFrame(benchmark::State& state) {
    Production& p = Loaded();
    if (!p.loaded) {
        state.SkipWithError("the production did not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(p.player.RenderAt(heaviestPosition));
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["position"] = heaviestPosition;
}
BENCHMARK(BM_HeaviestFrame);

// Frames per second as a multiple of a 60 Hz display; the heaviest frame as
// a share of a tenth of a 60 Hz frame (the goal: below 100%).
class SixtyHertzReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto fps = run.counters.find("frames_per_second");
            if (fps == run.counters.end() || run.error_occurred) continue;
            std::printf("%s: %.0f frames a second, %.1f x 60 Hz", run.benchmark_name().c_str(),
                        fps->second.value, fps->second.value / 60);
            for (const std::string kind : {"heaviest", "heaviest_start", "on_demand_start"}) {
                const auto at = run.counters.find(kind + "_position");
                const auto ms = run.counters.find(kind + "_ms");
                if (at == run.counters.end() || ms == run.counters.end()) continue;
                const char* what = kind == "heaviest" ? "heaviest frame"
                                   : kind == "heaviest_start"
                                       ? "heaviest frame with effects starting"
                                       : "the same prepared on demand";
                std::printf("; %s at position %.0f: %.3f ms, %.0f%% of a tenth of a 60 Hz frame",
                            what, at->second.value, ms->second.value,
                            ms->second.value / (1000.0 / 600) * 100);
            }
            if (const auto prep = run.counters.find("preparation_ms"); prep != run.counters.end())
                std::printf(
                    "; between frames: heaviest instance prepared %.3f ms (at position %.0f), "
                    "%.0f ms in all, %.1f ms before the clock; pictures kept: %.0f, %.1f MiB, "
                    "%.0f loads shared",
                    prep->second.value, run.counters.at("preparation_position").value,
                    run.counters.at("preparation_total_ms").value,
                    run.counters.at("before_clock_ms").value,
                    run.counters.at("pictures_kept").value,
                    run.counters.at("picture_bytes").value / (1 << 20),
                    run.counters.at("picture_hits").value);
            std::printf("\n");
        }
    }
};

}  // namespace

// --position=N composes that position in BM_HeaviestFrame when BM_EveryFrame
// is filtered out; --sequence=FILE measures another compiled sequence (a
// path from the player's folder) instead of the production.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--position=", 0) == 0)
            heaviestPosition = std::atoi(argv[i] + 11);
        else if (std::string(argv[i]).rfind("--sequence=", 0) == 0)
            sequenceFile = argv[i] + 11;
    SixtyHertzReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
