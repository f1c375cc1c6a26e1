// Writes the seed inputs of the 3ds player's fuzz targets: a few scenes for
// the reader and a few settings records.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/generic/generic_settings.h"
#include "tools/scene/scene_writer.h"

namespace sw = scene_writer;

int main(int argc, char** argv) {
    // Without a folder argument the exit code is 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_generic_seeds <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<sw::Scene> scenes;
    scenes.push_back(sw::Sample("wood.bmp"));
    // Texture names starting with 'x' are the ones the scene fuzzer's loader fails, so this scene
    // covers a missing texture.
    sw::Scene reflect = sw::Sample("xfail.bmp");
    reflect.materials[0].reflectionMap = "chrome.bmp";
    scenes.push_back(reflect);
    sw::Scene floor;
    sw::Mesh m;
    m.name = "Floor";
    // Four vertices and two faces sharing the edge between vertices 1 and 2; UVs reach 1.5 and 2,
    // beyond the unit square.
    m.vertices = {{-3, -20, -1}, {3, -20, -1}, {0, 30, -1}, {0, 0, 4}};
    m.faces = {{0, 1, 2}, {1, 2, 3}};
    m.uv = {{0, 0}, {1.5f, 0}, {0, 2}, {1, 1}};
    floor.meshes = {m};
    floor.cameras = {sw::Camera{}};
    floor.lights = {sw::Light{}};
    // One node on the Floor mesh with a track of three keys, at frames 0, 40 and 80.
    floor.nodes = {{0xB002,
                    "Floor",
                    true,
                    {1, 0, 0},
                    {{0xB021, {{0, {1, 0, 0, 1}}, {40, {2, 1, 0, 0}}, {80, {3, 0, 1, 0}}}}}}};
    scenes.push_back(floor);
    for (size_t i = 0; i < scenes.size(); ++i)
        sw::Save(dir + "/scene" + std::to_string(i) + ".3ds", sw::Write(scenes[i]));

    GenericSettings settings{};
    settings.changed = settings.reserved = 1;
    // bytes points at settings itself, so each Save below snapshots the fields as they stand then.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&settings);
    settings.changed = 1;  // odd first byte: the fuzz target points the slot at its scene
    sw::Save(dir + "/settings_scene.bin", std::vector<uint8_t>(bytes, bytes + sizeof settings));
    // With changed back to 0 the first byte is even, so the fuzz target keeps this sceneFile, a
    // path that does not exist.
    settings.changed = 0;
    settings.clearDepth = 1;
    std::snprintf(settings.sceneFile, sizeof settings.sceneFile, "no/such/file.3ds");
    sw::Save(dir + "/settings_missing.bin", std::vector<uint8_t>(bytes, bytes + sizeof settings));
    return 0;
}
