// Loading a sequence file of many effects: effects per second at two sizes.
// Equal rates mean the load time grows linearly with the effect count.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "player/plugin_host/plugin.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/block_file.h"
#include "player/sequence/lz_pack.h"
#include "player/sequence/sequence.h"

namespace {

// Settings bytes per effect, used both in the plug-in's description and in every effect written.
constexpr int32_t kSettingsSize = 16;
// Tracks the file declares, so 20000 effects give 5000 per track and 200000 give 50000.
constexpr int kTracks = 4;

// A manager that knows one plug-in by its description (no library).
TPluginManager& Manager() {
    // Built once per process; the count check adds the plug-in only on the first call, so
    // WriteFile and Load see the same description.
    static TPluginManager manager;
    if (manager.count == 0) {
        auto* p = new TPlugin();
        std::strcpy(p->info.name, "Static Background");
        std::strcpy(p->info.category, "Default");
        p->info.settingsSize = kSettingsSize;
        p->info.layoutTag = PLUGIN_LAYOUT_TAG;
        manager.plugins[manager.count++] = p;
    }
    return manager;
}

// Appends w as four bytes, lowest first, so 0x01020304 goes in as 04 03 02 01.
void Put(std::vector<uint8_t>& v, int32_t w) {
    for (int k = 0; k < 4; ++k)
        v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * k)));
}

// A file as Save writes it: a header, then the effects track by track, each
// after the one before. The description is packed once; the words and
// settings that differ follow as literals, which is a valid packed stream.
std::string WriteFile(int32_t effects) {
    const std::string path =
        "/tmp/cw_load_bench_" + std::to_string(::getpid()) + "_" + std::to_string(effects) + ".cws";
    // The description block: name at offset 0 and category at 128, 128 bytes each, settingsSize at
    // 260 and layoutTag at 268, every other byte zero.
    std::vector<uint8_t> info(280, 0);
    const PluginInfo& plugin = Manager().At(0)->info;
    std::memcpy(info.data(), plugin.name, 128);
    std::memcpy(info.data() + 128, plugin.category, 128);
    std::memcpy(info.data() + 260, &plugin.settingsSize, 4);
    std::memcpy(info.data() + 268, &plugin.layoutTag, 4);
    // Packed once and copied to the head of every effect, since the description is the same for
    // all of them.
    const std::vector<uint8_t> packedInfo = Pack(info.data(), info.size());

    std::vector<uint8_t> bytes;
    for (int32_t w : {1, 24, 4, 0, kTracks}) Put(bytes, w);
    const float rate = 0.0625f;
    int32_t rateBits;
    // The float's bits go into the file as a word, unchanged.
    std::memcpy(&rateBits, &rate, 4);
    Put(bytes, rateBits);
    const int32_t perTrack = effects / kTracks;
    for (int32_t t = 0; t < kTracks; ++t) {
        for (int32_t i = 0; i < perTrack; ++i) {
            std::vector<uint8_t> tail;
            // Seven words, 28 bytes: effect i spans 10 * i to 10 * i + 9, and the last word is -1
            // on the first track.
            for (int32_t w : {10 * i, 10 * i + 9, 1, 255, 0, 0, t - 1}) Put(tail, w);
            for (int32_t k = 0; k < kSettingsSize; ++k) tail.push_back(static_cast<uint8_t>(i + k));
            std::vector<uint8_t> packed = packedInfo;
            for (uint8_t b : tail) {
                packed.push_back(b);
                // A tail byte equal to kPackEscape gets two zero bytes after it so the stream
                // stays valid; every other byte goes in as it is.
                if (b == kPackEscape) packed.insert(packed.end(), {0, 0});
            }
            // Four words come before each effect's packed bytes; the last is the unpacked length,
            // 280 + 28 + 16 = 324.
            Put(bytes, 3);
            Put(bytes, static_cast<int32_t>(packed.size()) + 16);
            Put(bytes, -1);
            Put(bytes, 280 + 28 + kSettingsSize);
            bytes.insert(bytes.end(), packed.begin(), packed.end());
        }
    }
    // The path is returned for loading; BM_LoadSequence removes the file when it is done.
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), bytes.size(), 1, f);
    std::fclose(f);
    return path;
}

struct QuietBoxes : MessageBoxes {
    // Any question raised during loading is answered no.
    int Show(const std::string&, const std::string&, int) override { return IDNO; }
};

void BM_LoadSequence(benchmark::State& state) {
    QuietBoxes quiet;
    ScopedMessageBoxes scope(&quiet);
    const auto effects = static_cast<int32_t>(state.range(0));
    // Written before the loop, so writing the file is not timed.
    const std::string path = WriteFile(effects);
    for (auto _ : state) {
        TSequence sequence;
        for (int i = 0; i < 4; ++i) sequence.AppendTrack();
        // A failed load or a wrong effect count marks the run as an error instead of stopping the
        // program.
        if (sequence.Load(path.c_str(), &Manager()) != 1) state.SkipWithError("did not load");
        int32_t loaded = 0;
        // Counts effects over every track the loaded sequence has.
        for (TTrack* t = sequence.firstTrack; t; t = t->next) loaded += t->effectCount;
        if (loaded != effects) state.SkipWithError("effects missing");
        benchmark::DoNotOptimize(loaded);
    }
    // Items are effects, so items_per_second is effects loaded per second.
    state.SetItemsProcessed(state.iterations() * effects);
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadSequence)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Effects per second at each size, and their ratio.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Keeps the median for each size, keyed "20000" or "200000".
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end()) rates_[run.run_name.args] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nSequence load, effects per second (median):\n");
        for (const auto& [size, rate] : rates_)
            std::printf("  %8s effects: %12.0f\n", size.c_str(), rate);
        // The ratio needs both sizes; with a filter that runs only one, just the rates are
        // printed.
        if (rates_.size() == 2)
            std::printf("  rate at 200000 / rate at 20000: %.2f (1.00 is linear)\n",
                        rates_["200000"] / rates_["20000"]);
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
