/*
 * Times how long the player takes to compose positions of a sequence, using a clock the caller
 * passes in, and formats the results as JSON. TimeEveryFrame walks the whole timeline once and
 * keeps the slowest positions. TimePosition measures one position many times and takes the median.
 * TimingJson writes both lists together with the frame rate.
 */
#include "bench/web/production_timing.h"

#include <algorithm>
#include <cstdio>

#include "player/sequence/player.h"
#include "player/sequence/sequence.h"

double TimeEveryFrame(TPlayer& player, TSequence& sequence, NowMs now, size_t count,
                      std::vector<PositionTime>* slowest) {
    const int32_t start = sequence.StartPosition(), end = sequence.EndPosition();
    // An empty or invalid range returns 0 and leaves slowest as it was.
    if (start < 0 || end < start) return 0;
    std::vector<PositionTime> steady;
    double total = 0;
    for (int32_t position = start; position <= end; ++position) {
        // This first composition is not timed, so setting up the effects at this position does not
        // count.
        player.RenderAt(position);
        // One interval for the three: a browser's clock may step coarsely.
        const double t0 = now();
        for (int repeat = 0; repeat < 3; ++repeat) player.RenderAt(position);
        const double ms = (now() - t0) / 3;
        steady.push_back({position, ms});
        total += ms;
        sequence.ReleasePassedEffects(position);
    }
    // Every instance is shut down, so later timings start from effects that are not yet
    // initialised.
    sequence.ShutDownEffects();
    std::sort(steady.begin(), steady.end(),
              [](const PositionTime& a, const PositionTime& b) { return a.ms > b.ms; });
    // Sorted slowest first and cut to count, or to fewer when the timeline is shorter.
    steady.resize(std::min(count, steady.size()));
    *slowest = steady;
    // Positions over seconds: 1000 positions totalling 5000 ms give 200 frames per second.
    return total > 0 ? static_cast<double>(end - start + 1) / (total / 1000) : 0;
}

double TimePosition(TPlayer& player, int32_t position, NowMs now) {
    player.RenderAt(position);
    std::vector<double> batches;
    for (int batch = 0; batch < 15; ++batch) {
        const double t0 = now();
        for (int i = 0; i < 10; ++i) player.RenderAt(position);
        batches.push_back((now() - t0) / 10);
    }
    // Of the 15 batch times, the eighth smallest (index 7) is the median.
    std::nth_element(batches.begin(), batches.begin() + 7, batches.end());
    return batches[7];
}

std::string TimingJson(double fps, const std::vector<PositionTime>& slowest,
                       const std::vector<PositionTime>& positions) {
    auto list = [](const std::vector<PositionTime>& times) {
        std::string out = "[";
        for (const PositionTime& t : times) {
            char item[64];
            // The separator goes before every item except the first, since out is just "[" until
            // then.
            std::snprintf(item, sizeof item, "%s[%d, %.5f]", out.size() > 1 ? ", " : "", t.position,
                          t.ms);
            out += item;
        }
        return out + "]";
    };
    char head[64];
    std::snprintf(head, sizeof head, "{\"fps\": %.1f, \"slowest\": ", fps);
    return head + list(slowest) + ", \"positions\": " + list(positions) + "}";
}
