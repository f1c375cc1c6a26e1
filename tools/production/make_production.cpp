// Paints the bundled production's pictures and writes its 3D scenes into the
// data folder; data/production.toml places them on the timeline.
// make_production DATA_DIR
#include <cstdio>
#include <string>

#include "platform/run_tree/run_tree.h"
#include "tools/production/pictures.h"
#include "tools/production/production_scene.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_production DATA_DIR\n");
        return 2;
    }
    const std::string data = argv[1];
    for (const PictureJob& job : ProductionPictures()) {
        if (!WriteBmp(data + "/" + job.name, job.paint())) {
            std::fprintf(stderr, "make_production: cannot write %s/%s\n", data.c_str(),
                         job.name.c_str());
            return 1;
        }
    }
    // The scenes name their textures as the player finds them.
    for (const SceneFile& file : ProductionScenes(run_tree::kDataFromProgram))
        scene_writer::Save(data + "/" + file.name, scene_writer::Write(file.scene));
    return 0;
}
