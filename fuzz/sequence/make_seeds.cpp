// Writes a few valid sequence files as fuzzing seeds into the given folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "player/sequence/sequence.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    QuietBoxes quiet;
    SetMessageBoxes(&quiet);
    TPluginManager& manager = KnownPlugins();
    for (int variant = 0; variant < 3; ++variant) {
        TSequence sequence;
        for (int i = 0; i < 4 + variant; ++i) sequence.AppendTrack();
        for (int k = 0; k <= variant; ++k) {
            TTrack* track = sequence.TrackAtStoredIndex(k - 1);
            auto* e = new TEffect(track);
            e->plugin = manager.At(k % 2);
            e->settings = AllocateSettings(e->plugin->info.settingsSize);
            e->start = 100 * k;
            e->end = 100 * k + 99;
            e->opacity = 200;
            e->blendMode = k;
            if (k % 2 == 0) std::strcpy(reinterpret_cast<char*>(e->settings) + 8, "pic.bmp");
            e->InsertAfter(track->EffectBefore(e->start));
        }
        const std::string path = folder + "/seed" + std::to_string(variant) + ".cws";
        std::remove(path.c_str());  // a second run writes them anew
        if (sequence.Save(path.c_str()) != 1) return 1;
    }
    return 0;
}
