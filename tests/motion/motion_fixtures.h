// Small text sequences for the motion measures: scrolls, sprites and faders
// at chosen speeds, read with the run tree's plug-ins.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "player/images/image_loader.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/sequence.h"
#include "player/sequence/text/sequence_text.h"

// Builds the text that opens every motion sequence. std::to_string writes the rate with six
// decimals, so the default gives "rate = 0.125000". The header ends inside a "[[track]]" table, so
// the effect blocks appended after it all belong to that one track. Its "tracks = 4" matches the
// four tracks that Read appends.
inline std::string SequenceHeader(double rate = 0.125) {
    return "version = 4\nrate = " + std::to_string(rate) + "\ntracks = 4\n\n[[track]]\n";
}

// Makes one 'Scrolling Picture' effect over [start, end]. The three flags are written as TOML
// true/false literals, and the factor as an integer in the settings table.
inline std::string ScrollText(int32_t start, int32_t end, int32_t factor, bool vertical,
                              bool forward, const std::string& picture = "scroll.bmp",
                              bool enabled = true) {
    return "[[track.effect]]\nplugin = 'Scrolling Picture'\nstart = " + std::to_string(start) +
           "\nend = " + std::to_string(end) + "\nenabled = " + (enabled ? "true" : "false") +
           "\n[track.effect.settings]\npictureFile = '" + picture +
           "'\nvertical = " + (vertical ? "true" : "false") +
           "\nforward = " + (forward ? "true" : "false") + "\nfactor = " + std::to_string(factor) +
           "\n";
}

// Makes a 'Slidewipe' effect that has only its time span and no settings table.
inline std::string FaderText(int32_t start, int32_t end) {
    return "[[track.effect]]\nplugin = 'Slidewipe'\nstart = " + std::to_string(start) +
           "\nend = " + std::to_string(end) + "\n";
}

// The blend mode is written as a single-quoted string next to start and end. The colour is written
// double-quoted inside the settings table.
inline std::string StaticText(int32_t start, int32_t end, const std::string& color,
                              const std::string& blend = "mix") {
    return "[[track.effect]]\nplugin = 'Static Background'\nstart = " + std::to_string(start) +
           "\nend = " + std::to_string(end) + "\nblend = '" + blend + "'" +
           "\n[track.effect.settings]\ncolor = \"" + color + "\"\n";
}

// A sprite key: the time in percent and the stage rectangle's top-left
// corner; the rectangle is 40 x 30 stage units.
struct RectKey {
    int time;
    int x;
    int y;
};

// The 16 entries of a key table, the keys given first.
inline std::string KeyList(const std::vector<int>& values) {
    std::ostringstream list;
    list << "[";
    // The table always has exactly 16 entries. Values past the 16th are dropped, and missing ones
    // are filled with 0. For example, {0, 100} gives "[0, 100, 0, …]", with fourteen zeros after
    // the 100.
    for (size_t i = 0; i < 16; ++i) list << (i ? ", " : "") << (i < values.size() ? values[i] : 0);
    list << "]";
    return list.str();
}

// Makes a Sprites effect with one sprite. keyCount is the number of keys, so the zero padding
// added by KeyList lies beyond the keys the effect reads.
inline std::string SpriteText(int32_t start, int32_t end, const std::vector<RectKey>& keys,
                              const std::string& picture = "sprite.bmp") {
    std::ostringstream text;
    text << "[[track.effect]]\nplugin = 'Sprites'\nstart = " << start << "\nend = " << end
         << "\n[track.effect.settings]\nbackground = 'black'\nsprite1.file = '" << picture
         << "'\nsprite1.transparent = \"#000000\"\nsprite1.keyCount = " << keys.size() << "\n";
    std::vector<int> times;
    for (const RectKey& k : keys) times.push_back(k.time);
    text << "sprite1.time = " << KeyList(times) << "\n";
    // These are the corner offsets in the order top-left, top-right, bottom-right, bottom-left. A
    // key at (10, 20) gives the corners (10,20), (50,20), (50,50) and (10,50).
    const std::array<int, 4> dx = {0, 40, 40, 0}, dy = {0, 0, 30, 30};
    for (size_t c = 0; c < 4; ++c) {
        std::vector<int> xs, ys;
        for (const RectKey& k : keys) {
            xs.push_back(k.x + dx[c]);
            ys.push_back(k.y + dy[c]);
        }
        text << "sprite1.x" << c << " = " << KeyList(xs) << "\nsprite1.y" << c << " = "
             << KeyList(ys) << "\n";
    }
    return text.str();
}

// The run tree's plug-ins, and sequences read from text with them.
class MotionSequences {
public:
    // The image hooks are set before the plug-in folder is scanned, which is the same order the
    // production checks use in their SetUp.
    MotionSequences() {
        manager_.loadImage = LoadImage;
        manager_.imageFilter = ImageFilter;
        manager_.Scan(PLUGIN_DIR, nullptr);
    }
    // Four tracks are appended before reading, to match "tracks = 4" in the header. A failed read
    // is a non-fatal failure that reports the error and the whole text, and the sequence is still
    // returned.
    std::unique_ptr<TSequence> Read(const std::string& text) {
        auto sequence = std::make_unique<TSequence>();
        for (int i = 0; i < 4; ++i) sequence->AppendTrack();
        SequenceTextFiles files;
        std::string error;
        EXPECT_TRUE(
            ReadSequenceText(text, "motion.toml", &manager_, sequence.get(), &files, &error))
            << error << "\n"
            << text;
        return sequence;
    }
    TPluginManager& manager() { return manager_; }

private:
    TPluginManager manager_;
};
