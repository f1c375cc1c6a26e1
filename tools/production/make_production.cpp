// Builds the bundled production: paints its pictures into the data folder
// and writes the compiled sequence "rot.cwk" with the run tree's plug-ins.
// make_production PLUGIN_DIR DATA_DIR
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "platform/ui/message_box.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/sequence.h"
#include "plugins/dots/dots_settings.h"
#include "plugins/generic/generic_settings.h"
#include "plugins/panorama/panorama_settings.h"
#include "plugins/rampwipe/rampwipe_settings.h"
#include "plugins/slidewipe/slidewipe_settings.h"
#include "plugins/sprites/sprites_settings.h"
#include "plugins/static/static_settings.h"
#include "tools/production/pictures.h"
#include "tools/production/production_scene.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

class Timeline {
public:
    explicit Timeline(TPluginManager* manager) : manager_(manager) {
        for (int i = 0; i < 4; ++i) sequence_.AppendTrack();
    }

    // Adds an effect of the named plug-in on track (0-based); setup fills its
    // settings after the defaults. Returns null when the plug-in is missing.
    TEffect* Add(int track, const char* plugin, int32_t start, int32_t end,
                 const std::function<void(PluginSettings*)>& setup = nullptr, int32_t mode = 0,
                 int32_t opacity = 255) {
        int32_t index = -1;
        for (int32_t i = 0; i < manager_->count; ++i)
            if (std::strcmp(manager_->At(i)->info.name, plugin) == 0) index = i;
        if (index < 0) {
            std::fprintf(stderr, "make_production: no plug-in \"%s\"; its effect is left out\n",
                         plugin);
            return nullptr;
        }
        TTrack* t = sequence_.TrackAtStoredIndex(track - 1);
        auto* e = new TEffect(t);
        e->BindPlugin(manager_, index);
        e->start = start;
        e->end = end;
        e->blendMode = mode;
        e->opacity = opacity;
        if (setup) setup(e->settings);
        e->InsertAfter(t->EffectBefore(start));
        e->Fit();
        return e;
    }

    TSequence& Sequence() { return sequence_; }

private:
    TPluginManager* manager_;
    TSequence sequence_;
};

auto ShowPicture(const char* path) {
    return [path](PluginSettings* s) {
        auto* settings = reinterpret_cast<StaticSettings*>(s);
        std::strncpy(settings->pictureFile, path, sizeof(settings->pictureFile) - 1);
        settings->usePicture = 1;
    };
}

auto Colour(int32_t windowsColour) {
    return [windowsColour](PluginSettings* s) {
        reinterpret_cast<StaticSettings*>(s)->color = windowsColour;
    };
}

// Dots between two colours; a negative bias keeps bright pictures from
// merging into solid light.
auto Halftone(int32_t low, int32_t high, int32_t cell, int32_t bias) {
    return [=](PluginSettings* s) {
        auto* settings = reinterpret_cast<DotsSettings*>(s);
        settings->lowColor = low;
        settings->highColor = high;
        settings->cellSize = cell;
        settings->bias = bias;
    };
}

auto SceneFile(const char* path) {
    return [path](PluginSettings* s) {
        auto* settings = reinterpret_cast<GenericSettings*>(s);
        std::strncpy(settings->sceneFile, path, sizeof(settings->sceneFile) - 1);
    };
}

auto SlideWipe(int32_t mode, int32_t direction) {
    return [mode, direction](PluginSettings* s) {
        auto* settings = reinterpret_cast<SlideWipeSettings*>(s);
        settings->mode = mode;
        settings->direction = direction;
    };
}

auto Scroll(const char* path, int32_t factor) {
    return [path, factor](PluginSettings* s) {
        auto* settings = reinterpret_cast<PanoramaSettings*>(s);
        std::strncpy(settings->pictureFile, path, sizeof(settings->pictureFile) - 1);
        settings->factor = factor;
    };
}

// One sprite: the moon rising from the lower left to the upper right of the
// stage (the output is stage x 160 to 320, y 120 to 240), shrinking a little.
auto MoonPath() {
    return [](PluginSettings* s) {
        auto* settings = reinterpret_cast<SpritesSettings*>(s);
        std::strncpy(settings->spriteFile[0], "../data/moon.bmp",
                     sizeof(settings->spriteFile[0]) - 1);
        settings->background = 0;
        settings->transparent[0] = 0;
        const struct {
            int16_t time, x, y, size;
        } path[] = {{0, 150, 200, 50}, {50, 230, 140, 40}, {100, 300, 125, 30}};
        settings->keyCount[0] = 3;
        for (int k = 0; k < 3; ++k) {
            SpriteKey& key = settings->keys[0][k];
            key.time = path[k].time;
            const int16_t x = path[k].x, y = path[k].y, d = path[k].size;
            const int16_t xs[4] = {x, static_cast<int16_t>(x + d), static_cast<int16_t>(x + d), x};
            const int16_t ys[4] = {y, y, static_cast<int16_t>(y + d), static_cast<int16_t>(y + d)};
            for (int c = 0; c < 4; ++c) {
                key.x[c] = xs[c];
                key.y[c] = ys[c];
            }
        }
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_production PLUGIN_DIR DATA_DIR\n");
        return 2;
    }
    const std::string plugins = std::string(argv[1]) + "/";
    const std::string data = argv[2];
    HeadlessMessageBoxes boxes;
    SetMessageBoxes(&boxes);

    const struct {
        const char* name;
        Picture (*paint)(int, int);
    } pictures[] = {{"valley.bmp", PaintValley},
                    {"tower.bmp", PaintTower},
                    {"rings.bmp", PaintRings},
                    {"title.bmp", PaintTitle},
                    {"moon.bmp", PaintMoon}};
    for (const auto& p : pictures) {
        if (!WriteBmp(data + "/" + p.name, p.paint(kWidth, kHeight))) {
            std::fprintf(stderr, "make_production: cannot write %s/%s\n", data.c_str(), p.name);
            return 1;
        }
    }

    // The scrolling picture is three screens wide.
    if (!WriteBmp(data + "/panorama.bmp", PaintValley(3 * kWidth, kHeight))) {
        std::fprintf(stderr, "make_production: cannot write %s/panorama.bmp\n", data.c_str());
        return 1;
    }

    // The 3D scene wears the rings.
    scene_writer::Save(data + "/scene.3ds",
                       scene_writer::Write(ProductionScene("../data/rings.bmp")));

    TPluginManager manager;
    manager.loadImage = LoadImage;
    manager.imageFilter = ImageFilter;
    manager.Scan(plugins, nullptr);
    Timeline timeline(&manager);

    // About a minute at 62.5 units per second (16 ms a unit). Pictures are
    // named as the player, running in its own folder, finds them.
    const char* kStatic = "Static Background";
    // Scenes on the first track, joined by faders.
    timeline.Add(0, kStatic, 0, 927, ShowPicture("../data/title.bmp"));
    timeline.Add(0, "Slidewipe", 928, 991, SlideWipe(0, 0));
    timeline.Add(0, "Scrolling Picture", 992, 1887, Scroll("../data/panorama.bmp", 3));
    timeline.Add(0, "Ramp Wipe", 1888, 1983, nullptr);
    timeline.Add(0, kStatic, 1984, 2847, ShowPicture("../data/tower.bmp"));
    timeline.Add(0, "Slidewipe", 2848, 2911, SlideWipe(3, 2));
    timeline.Add(0, "3ds Player", 2912, 3839, SceneFile("../data/scene.3ds"));
    // The moon crosses the tower's sky.
    timeline.Add(1, "Sprites", 2000, 2840, MoonPath());
    // White flashes on the cuts without a fader.
    timeline.Add(2, kStatic, 1880, 1903, Colour(0xFFFFFF), 1, 96);
    // The scene through the filters: halftone dots, added outlines, a blur.
    timeline.Add(2, "Dots", 3300, 3459, Halftone(0x101040, 0xFFC060, 8, -190));
    timeline.Add(2, "Outline", 3460, 3599, nullptr, 1, 160);
    timeline.Add(2, "Blur 2x2", 3600, 3839, nullptr);
    // Darker towards the end.
    timeline.Add(3, kStatic, 3680, 3839, Colour(0x303030), 3, 255);

    // Saving the compiled form reads the pictures by their names.
    const std::string player = data + "/../player";
    if (chdir(player.c_str()) != 0) {
        std::fprintf(stderr, "make_production: no folder %s\n", player.c_str());
        return 1;
    }
    const std::string out = "../data/rot.cwk";
    std::remove(out.c_str());
    if (timeline.Sequence().Save(out.c_str()) != 1) return 1;
    std::remove((out + ".txt").c_str());
    std::printf("make_production: wrote %s/rot.cwk\n", data.c_str());
    return 0;
}
