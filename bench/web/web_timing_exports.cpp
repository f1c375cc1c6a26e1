// The web half of the speed comparison: the production composed in the
// browser, timed as native_timing times it. Built into the benchmark module
// (build/web/bench/), which bench.html drives.
#include <emscripten.h>

#include <string>
#include <vector>

#include "bench/web/production_timing.h"
#include "frame/frame_facts.h"
#include "platform/run_tree/run_tree.h"
#include "platform/web/library_table.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"
#include "player/web/plugin_table.h"

namespace {

double Now() {
    return emscripten_get_now();
}

}  // namespace

// The timing as JSON (see production_timing.h): the positions given, else
// the 20 slowest again. The production's files are in /dist/data.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cw_bench(const int32_t* given, int32_t count) {
    static std::string json;
    RegisterLinkedLibraries();
    if (!run_tree::EnterProgramFolder(kWebProgramPath)) return "{}";
    TPluginManager manager;
    manager.loadImage = LoadImage;
    manager.imageFilter = ImageFilter;
    manager.Scan(run_tree::PluginDirectoryPrefix(kWebProgramPath), nullptr);
    TSequence sequence;
    for (int i = 0; i < 4; ++i) sequence.AppendTrack();
    if (sequence.Load(run_tree::kFirstSequence, &manager) != 1) return "{}";
    TPlayer player;
    player.CreateSurfaces(kFrameWidth, kFrameHeight);
    player.sequence = &sequence;
    std::vector<PositionTime> slowest, positions;
    const double fps = TimeEveryFrame(player, sequence, Now, 20, &slowest);
    for (int32_t i = 0; i < count; ++i) positions.push_back({given[i], 0});
    if (positions.empty()) positions = slowest;
    for (PositionTime& t : positions) t.ms = TimePosition(player, t.position, Now);
    sequence.ShutDownEffects();
    json = TimingJson(fps, slowest, positions);
    return json.c_str();
}

// Composes position repeats times on a freshly loaded production (for a
// profiler); the milliseconds per composition after the first.
extern "C" EMSCRIPTEN_KEEPALIVE double cw_compose(int32_t position, int32_t repeats) {
    static TPluginManager* manager = nullptr;
    static TSequence* sequence = nullptr;
    static TPlayer* player = nullptr;
    if (!manager) {
        RegisterLinkedLibraries();
        if (!run_tree::EnterProgramFolder(kWebProgramPath)) return -1;
        manager = new TPluginManager();
        manager->loadImage = LoadImage;
        manager->imageFilter = ImageFilter;
        manager->Scan(run_tree::PluginDirectoryPrefix(kWebProgramPath), nullptr);
        sequence = new TSequence();
        for (int i = 0; i < 4; ++i) sequence->AppendTrack();
        if (sequence->Load(run_tree::kFirstSequence, manager) != 1) return -1;
        player = new TPlayer();
        player->CreateSurfaces(kFrameWidth, kFrameHeight);
        player->sequence = sequence;
    }
    player->RenderAt(position);
    const double t0 = Now();
    for (int32_t i = 0; i < repeats; ++i) player->RenderAt(position);
    return repeats > 0 ? (Now() - t0) / repeats : 0;
}
