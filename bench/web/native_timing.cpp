// The native half of the web player's speed comparison (web_bench.py): the
// production composed from the run tree, timed as the web player times it.
//   native_timing [POSITION...]
// prints the timing as JSON: frames per second over the whole timeline, its
// 20 heaviest positions, and the given positions (else those 20) again.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/web/production_timing.h"
#include "frame/frame_facts.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"

namespace {

double Now() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (chdir(PLAYER_DIR) != 0) return 1;
    TPluginManager manager;
    manager.loadImage = LoadImage;
    manager.imageFilter = ImageFilter;
    manager.Scan(PLUGIN_DIR, nullptr);
    TSequence sequence;
    for (int i = 0; i < 4; ++i) sequence.AppendTrack();
    if (sequence.Load("../data/rot.cwk", &manager) != 1) {
        std::fprintf(stderr, "the production did not load\n");
        return 1;
    }
    TPlayer player;
    player.CreateSurfaces(kFrameWidth, kFrameHeight);
    player.sequence = &sequence;
    std::vector<PositionTime> slowest, positions;
    // One pass can be slowed by the machine's other work: the 60 slowest
    // are timed again, and the 20 slowest of those are the heaviest.
    const double fps = TimeEveryFrame(player, sequence, Now, 60, &slowest);
    for (PositionTime& t : slowest) t.ms = TimePosition(player, t.position, Now);
    std::sort(slowest.begin(), slowest.end(),
              [](const PositionTime& a, const PositionTime& b) { return a.ms > b.ms; });
    slowest.resize(std::min<size_t>(20, slowest.size()));
    if (argc > 1)
        for (int i = 1; i < argc; ++i) positions.push_back({std::atoi(argv[i]), 0});
    else
        positions = slowest;
    for (PositionTime& t : positions) t.ms = TimePosition(player, t.position, Now);
    sequence.ShutDownEffects();
    std::printf("%s\n", TimingJson(fps, slowest, positions).c_str());
    return 0;
}
