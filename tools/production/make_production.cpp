// Paints the bundled production's pictures and writes its 3D scene into the
// data folder; data/production.toml places them on the timeline.
// make_production DATA_DIR
#include <cstdio>
#include <string>

#include "tools/production/pictures.h"
#include "tools/production/production_scene.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_production DATA_DIR\n");
        return 2;
    }
    const std::string data = argv[1];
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
    return 0;
}
