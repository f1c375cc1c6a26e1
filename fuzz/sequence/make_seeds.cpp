// Writes sequence files as fuzzing seeds into the given folder: a few valid
// plain files, a compiled file with embedded pictures, and that compiled file
// cut short at and around its block boundaries and with a block of size 0.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "player/sequence/sequence.h"

namespace {

void WriteSeed(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Effects on `tracks` tracks, every other one with a picture.
bool SaveSequence(const std::string& path, int tracks, const std::string& picture) {
    TPluginManager& manager = KnownPlugins();
    TSequence sequence;
    for (int i = 0; i < 4 + tracks; ++i) sequence.AppendTrack();
    for (int k = 0; k <= tracks; ++k) {
        TTrack* track = sequence.TrackAtStoredIndex(k - 1);
        auto* e = new TEffect(track);
        e->plugin = manager.At(k % 2);
        e->settings = AllocateSettings(e->plugin->info.settingsSize);
        e->start = 100 * k;
        e->end = 100 * k + 99;
        e->opacity = 200;
        e->blendMode = k;
        if (k % 2 == 0)
            std::strncpy(reinterpret_cast<char*>(e->settings) + 8, picture.c_str(), 255);
        e->InsertAfter(track->EffectBefore(e->start));
    }
    std::remove(path.c_str());  // a second run writes them anew
    return sequence.Save(path.c_str()) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    QuietBoxes quiet;
    SetMessageBoxes(&quiet);
    for (int variant = 0; variant < 3; ++variant)
        if (!SaveSequence(folder + "/seed" + std::to_string(variant) + ".cws", variant, "pic.bmp"))
            return 1;

    // The compiled form embeds the pictures it finds; this one lies beside
    // the seed folder.
    const std::string picture = folder + "/../seed_picture.bmp";
    WriteSeed(picture, std::vector<uint8_t>(300, 0x42));
    const std::string compiled = folder + "/compiled.cwk";
    if (!SaveSequence(compiled, 3, picture)) return 1;
    std::remove((compiled + ".txt").c_str());
    std::ifstream in(compiled, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    std::vector<size_t> boundaries;
    for (size_t at = 0; at + 8 <= bytes.size();) {
        boundaries.push_back(at);
        uint32_t size;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (size < 8) return 1;
        at += size;
    }
    // Cut a few bytes short of each boundary, inside each block header, and
    // in the middle of each block.
    int n = 0;
    for (size_t b = 1; b < boundaries.size(); ++b) {
        const size_t from = boundaries[b - 1];
        const size_t to = boundaries[b];
        for (size_t length : {to - 3, from + 5, (from + to) / 2}) {
            if (length <= from || length >= bytes.size()) continue;
            WriteSeed(folder + "/cut" + std::to_string(n++) + ".cwk",
                      std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
        }
    }
    std::vector<uint8_t> sizeZero = bytes;
    std::memset(&sizeZero[boundaries[boundaries.size() / 2] + 4], 0, 4);
    WriteSeed(folder + "/size_zero.cwk", sizeZero);
    return 0;
}
