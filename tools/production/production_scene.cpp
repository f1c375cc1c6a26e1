/*
 * Builds the production's 3D scenes in code and gathers every scene file under its name. Lookout
 * assembles the hill, water, tower, pines and lanterns for either hour into a LookoutSet.
 * LookoutScene takes the dusk set and adds a 16-bar camera path. RingsSet builds the tiled floor,
 * the tori and the lamps, and RingsScene adds ring spin and an 8-bar flight. ProductionScenes puts
 * the two full scenes first and then appends the files from LookoutShots and RingsShots, which
 * reuse these sets. Meshes name their material by string, so every material a mesh uses must
 * appear in the list built for that hour.
 */
#include "tools/production/production_scene.h"

#include <cmath>

#include "tools/production/scene_sets.h"
#include "tools/production/scene_shapes.h"

using namespace shapes;

namespace {

// A broad mound about 70 high at the origin settles to -22 far away, with a ripple of up to ±10
// and a smaller bump centred at (330, -250); at the origin the bump's exponent is about -11.9, so
// Hill(0, 0) is close to 48.
float Hill(float x, float y) {
    const float d2 = x * x + y * y;
    return 70 * std::exp(-d2 / (170.0f * 170.0f)) - 22 +
           10 * std::sin(x * 0.011f) * std::cos(y * 0.013f) +
           14 * std::exp(-((x - 330) * (x - 330) + (y + 250) * (y + 250)) / (120.0f * 120.0f));
}

// Both hours share the same names so the meshes need not change; only the night list adds "Flame",
// which only the night branch of Lookout uses. Stone and roof take textures under the `data`
// prefix; the rest are flat colours.
std::vector<sw::Material> LookoutMaterials(const std::string& data, Hour hour) {
    if (hour == Hour::kDusk)
        return {{"Sand", 0xC8B080, false, "", ""},
                {"Grass", 0x5E9A4A, false, "", ""},
                {"Meadow", 0x7CA852, false, "", ""},
                {"Moss", 0x4A7A44, false, "", ""},
                {"Water", 0x5A86D0, false, "", ""},
                {"Stone", 0xC0A890, false, data + "stone.bmp", ""},
                {"Roof", 0xB05030, false, data + "roof.bmp", ""},
                {"Deck", 0x6A5848, false, "", ""},
                {"Lantern", 0xFFB060, false, "", ""},
                {"Pine", 0x2E5A3A, false, "", ""},
                {"Trunk", 0x4A3426, false, "", ""}};
    // Moonlight: blue-grey and dark; only the lights keep their warmth.
    return {{"Sand", 0x4A5470, false, "", ""},
            {"Grass", 0x22384C, false, "", ""},
            {"Meadow", 0x2A4258, false, "", ""},
            {"Moss", 0x1E3044, false, "", ""},
            {"Water", 0x101C3C, false, "", ""},
            {"Stone", 0x505A78, false, data + "stone_night.bmp", ""},
            {"Roof", 0x3A2A40, false, data + "roof_night.bmp", ""},
            {"Deck", 0x24243A, false, "", ""},
            {"Lantern", 0xFFC070, false, "", ""},
            {"Pine", 0x12262E, false, "", ""},
            {"Trunk", 0x1A1822, false, "", ""},
            {"Flame", 0xFFF0B0, false, "", ""}};
}

}  // namespace

// `closeLanterns` is read only at dusk, and `set.base` is returned for callers that place things
// relative to the tower.
LookoutSet Lookout(const std::string& data, Hour hour, bool closeLanterns) {
    LookoutSet set;
    sw::Scene& s = set.scene;
    s.materials = LookoutMaterials(data, hour);
    // The land as facets in the colours of their height: sand by the water,
    // two greens, moss on the hilltop; faces wholly under the water are
    // left out. Flat faces are lit by how squarely they face the camera.
    const sw::Mesh land = Terrain("Land", "", 640, 20, 160, Hill);
    const char* const kinds[] = {"Sand", "Grass", "Meadow", "Moss"};
    for (int kind = 0; kind < 4; ++kind) {
        // Each part copies the whole vertex list, so the face indices copied from `land` stay
        // valid; only the faces and texture coordinates are replaced.
        sw::Mesh part = land;
        part.name = std::string("Land") + kinds[kind];
        part.material = kinds[kind];
        part.uv.clear();
        part.faces.clear();
        for (size_t i = 0; i < land.faces.size(); ++i) {
            const auto& f = land.faces[i];
            const float z0 = land.vertices[f[0]][2], z1 = land.vertices[f[1]][2],
                        z2 = land.vertices[f[2]][2];
            // A face is dropped only when all three corners lie below -7, under the water plane at
            // -6; a face with any corner higher is kept.
            if (z0 < -7 && z1 < -7 && z2 < -7) continue;
            const float z = (z0 + z1 + z2) / 3;
            // A mean height below 0 gives Sand and above 38 gives Moss; between them, i / 2 gives
            // consecutive pairs of faces the same value. For example, i = 0 and i = 1 give Meadow,
            // 2 to 5 give Grass and 6 gives Meadow again.
            const int k = z < 0 ? 0 : z > 38 ? 3 : (i / 2 + i / 40) % 3 == 0 ? 2 : 1;
            if (k == kind) part.faces.push_back(f);
        }
        s.meshes.push_back(part);
    }
    s.meshes.push_back(Terrain("Water", "Water", 2400, 4, 700, [](float, float) { return -6.0f; }));
    // Hill(0, 0) - 4 is about 44, so the tower's foot sits a little inside the hilltop. Every
    // tower, deck, roof, post, lamp and lantern height below is an offset from this value.
    const float base = Hill(0, 0) - 4;
    set.base = base;
    // The tower: a tapering stone shaft, a deck, a railing band and a roof.
    s.meshes.push_back(Lathe("Tower", "Stone", 0, 0,
                             {{22, base}, {19, base + 50}, {16, base + 100}, {16, base + 110}}, 14,
                             3, 2));
    // The profile runs from near the axis out to radius 28 and back, making a disc six units thick
    // from base + 110 to base + 116.
    s.meshes.push_back(Lathe(
        "Deck", "Deck", 0, 0,
        {{0.1f, base + 110}, {28, base + 110}, {28, base + 116}, {0.1f, base + 116}}, 14, 1, 1));
    s.meshes.push_back(Lathe("Roof", "Roof", 0, 0,
                             {{30, base + 138}, {14, base + 150}, {0.1f, base + 164}}, 14, 2, 1));
    // Four posts stand at 45°, 135°, 225° and 315° on radius 24, inside the deck's edge at 28.
    // Each runs from the deck top at base + 116 to base + 139, just above the roof's eave at base
    // + 138.
    for (int k = 0; k < 4; ++k) {
        const float a = kPi / 4 + kPi / 2 * static_cast<float>(k);
        s.meshes.push_back(Lathe("Post" + std::to_string(k), "Trunk", 24 * std::cos(a),
                                 24 * std::sin(a), {{2.5f, base + 116}, {2.5f, base + 139}}, 4, 1,
                                 1));
    }
    // Pines around the hill.
    for (int k = 0; k < 9; ++k) {
        // Angles step 0.7 rad from 0.3, so the nine pines spread from 0.3 to 5.9 rad. The radius
        // stays within 80 to 160, and each pine stands 2 below the ground at its own point.
        const float a = 0.7f * static_cast<float>(k) + 0.3f;
        const float r = 120 + 40 * std::sin(static_cast<float>(k) * 2.1f);
        const float x = r * std::cos(a), y = r * std::sin(a), z = Hill(x, y) - 2;
        s.meshes.push_back(Lathe("Pine" + std::to_string(k), "Pine", x, y,
                                 {{16, z + 10}, {10, z + 30}, {0.1f, z + 56}}, 6, 1, 1));
        s.meshes.push_back(
            Lathe("Trunk" + std::to_string(k), "Trunk", x, y, {{3, z}, {3, z + 11}}, 4, 1, 1));
    }
    // The dusk set returns from inside this branch, so everything after it is night only.
    if (hour == Hour::kDusk) {
        // Lanterns hovering around the tower, each with a light.
        set.lanterns = {{60, -40, base + 70}, {-50, 60, base + 90}, {-70, -60, base + 40},
                        {40, 80, base + 120}, {90, 30, base + 20},  {-20, -90, base + 130}};
        for (size_t k = 0; k < set.lanterns.size(); ++k) {
            // The light sits half a unit above the lantern's centre; with k % 2 == 0, lanterns 0,
            // 2 and 4 get lights.
            const sw::Vec3 at = set.lanterns[k];
            s.meshes.push_back(Octahedron("Lantern" + std::to_string(k), "Lantern", at, 5, 8));
            // Every other lantern carries a light: each glow costs a square
            // of pixels that grows as the camera comes near.
            if (k % 2 == 0)
                s.lights.push_back(
                    sw::Light{"Glow" + std::to_string(k), {at[0], at[1], at[2] + 0.5f}, 0xFFB060});
        }
        if (closeLanterns)
            for (int k = 0; k < 6; ++k) {
                // The six close lanterns go from -60° to 120° in 36° steps on radius 68. Odd ones
                // are raised 8 and even ones lowered 4, so k = 0 sits at base + 58 and k = 1 at
                // base + 79. They carry no lights and are named Lantern6 to Lantern11 after the
                // first six.
                const float a = (-60 + 36 * static_cast<float>(k)) * kPi / 180;
                const sw::Vec3 at{68 * std::cos(a), 68 * std::sin(a),
                                  base + 62 + 9 * static_cast<float>(k) + (k % 2 ? 8.0f : -4.0f)};
                set.lanterns.push_back(at);
                s.meshes.push_back(
                    Octahedron("Lantern" + std::to_string(6 + k), "Lantern", at, 4, 6));
            }
        // The beacon light at base + 128 lies between the deck top and the roof's eave.
        s.lights.push_back(sw::Light{"Beacon", {0, 0, base + 128}, 0xFFE0A0});
        return set;
    }
    // Night: a lamp under the roof at each post and the beacon's flame, all
    // with lights; lanterns released from the island, larger than at dusk
    // (lights do not move, so these carry none).
    for (int k = 0; k < 4; ++k) {
        // The four lamps use the posts' angles but stand on radius 30, just outside the posts, at
        // base + 130.
        const float a = kPi / 4 + kPi / 2 * static_cast<float>(k);
        const sw::Vec3 at{30 * std::cos(a), 30 * std::sin(a), base + 130};
        s.meshes.push_back(Octahedron("Lamp" + std::to_string(k), "Lantern", at, 3, 5));
        s.lights.push_back(sw::Light{"Lamp" + std::to_string(k), at, 0xFFB060});
    }
    s.meshes.push_back(Octahedron("Flame", "Flame", {0, 0, base + 128}, 6, 9));
    s.lights.push_back(sw::Light{"Beacon", {0, 0, base + 128}, 0xFFE0A0});
    for (int k = 0; k < 12; ++k) {
        const float a = 0.52f * static_cast<float>(k) + 0.2f;
        const float r = 70 + 45 * std::fabs(std::sin(static_cast<float>(k) * 1.7f));
        // Since 5 and 12 share no factor, (k * 5) % 12 takes each value 0 to 11 once over the
        // twelve lanterns. Their heights are therefore distinct, in steps of 9 from base + 10 to
        // base + 109.
        const float z = base + 10 + 9 * static_cast<float>((k * 5) % 12);
        set.lanterns.push_back({r * std::cos(a), r * std::sin(a), z});
        s.meshes.push_back(
            Octahedron("Lantern" + std::to_string(k), "Lantern", set.lanterns.back(), 6, 10));
    }
    return set;
}

sw::Scene LookoutScene(const std::string& data) {
    LookoutSet set = Lookout(data, Hour::kDusk);
    sw::Scene& s = set.scene;
    const float base = set.base;
    // 16 bars: a slow climb round the tower, then a sweep past the deck.
    s.lastFrame = 16 * kBarFrames + 1;
    s.cameras = {sw::Camera{"Camera01", {-420, -300, 60}, {0, 0, base + 60}, 0, 40}};
    // The camera node (0xB003) carries a position track (0xB020) and a field-of-view track
    // (0xB023) that widens from 55 to 70.
    sw::Node camera{0xB003, "Camera01", false, {}, {}};
    camera.tracks = {
        sw::Track{0xB020,
                  {At(0, -420, -300, 40), At(2 * kBarFrames, -300, -380, 60),
                   At(4 * kBarFrames, 60, -420, 90), At(6 * kBarFrames, 330, -200, 120),
                   At(8 * kBarFrames, 260, 160, 200), At(10 * kBarFrames, -40, 190, 150),
                   At(12 * kBarFrames, -170, 60, 130), At(14 * kBarFrames, -130, -120, 170),
                   At(16 * kBarFrames, 120, -240, 240)}},
        sw::Track{0xB023, {Value(0, 55), Value(8 * kBarFrames, 60), Value(16 * kBarFrames, 70)}}};
    // The target node (0xB004) shares the camera's name; it rises up the tower axis and ends off
    // to one side at base + 60.
    sw::Node target{0xB004, "Camera01", false, {}, {}};
    target.tracks = {sw::Track{
        0xB020,
        {At(0, 0, 0, base + 40), At(4 * kBarFrames, 0, 0, base + 80),
         At(8 * kBarFrames, 0, 0, base + 120), At(10 * kBarFrames, 0, 0, base + 130),
         At(12 * kBarFrames, 30, -30, base + 110), At(16 * kBarFrames, -120, 140, base + 60)}}};
    s.nodes = {camera, target};
    return s;
}

sw::Scene RingsSet(const std::string& data) {
    sw::Scene s;
    s.materials = {{"Ring", 0xFF60C0, false, data + "rings.bmp", ""},
                   {"Panel", 0x40C0FF, false, data + "panel.bmp", ""},
                   {"Core", 0xFFF0C0, false, "", ""}};
    // The floor: separate tiles so each shows one whole panel.
    sw::Mesh floor;
    floor.name = "Floor";
    floor.material = "Panel";
    // The 4 × 18 grid covers x from -200 to 200 and y from -200 to 1600, 130 below the rings'
    // centres.
    const float tile = 100, floorZ = -130;
    for (int j = 0; j < 18; ++j)
        for (int i = -2; i < 2; ++i) {
            const float x = static_cast<float>(i) * tile, y = -200 + static_cast<float>(j) * tile;
            // The count is taken before the insert, so the two faces index this tile's four new
            // vertices. Each tile has its own corners with texture coordinates 0 to 1, so every
            // tile shows the whole panel.
            const size_t v = floor.vertices.size();
            floor.vertices.insert(floor.vertices.end(), {{x, y, floorZ},
                                                         {x + tile, y, floorZ},
                                                         {x + tile, y + tile, floorZ},
                                                         {x, y + tile, floorZ}});
            floor.uv.insert(floor.uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
            floor.faces.push_back({Index(v), Index(v + 1), Index(v + 2)});
            floor.faces.push_back({Index(v), Index(v + 2), Index(v + 3)});
        }
    s.meshes.push_back(floor);
    for (int k = 0; k < kRingCount; ++k) {
        // Rings are spaced along y, the tunnel's axis, all centred at x = z = 0.
        const sw::Vec3 centre{0, kRingSpacing * static_cast<float>(k), 0};
        s.meshes.push_back(Torus("Ring" + std::to_string(k), "Ring", centre, 66, 7, 18, 8));
        // A lamp above every other ring, a light under a small core: high
        // enough that its glow stays off the screen while the camera passes
        // beneath it (a near glow is a square of pixels as wide as the view).
        if (k % 2) {
            // Odd rings only: the light sits at height 104 and the core 10 above it at 114.
            s.lights.push_back(
                sw::Light{"Light" + std::to_string(k), {0, centre[1], 104}, 0xFFFFFF});
            s.meshes.push_back(
                Octahedron("Core" + std::to_string(k), "Core", {0, centre[1], 114}, 4, 5));
        }
    }
    return s;
}

sw::Scene RingsScene(const std::string& data) {
    sw::Scene s = RingsSet(data);
    s.lastFrame = 8 * kBarFrames + 1;
    for (int k = 0; k < kRingCount; ++k) {
        const sw::Vec3 centre{0, kRingSpacing * static_cast<float>(k), 0};
        // Each ring turns about its own axis, alternate rings the other way,
        // a quarter turn every two bars.
        sw::Node turn{0xB002, "Ring" + std::to_string(k), false, {}, {}};
        sw::Track rotation{0xB021, {}};
        const float direction = k % 2 ? -1.0f : 1.0f;
        // Keys fall at bars 0, 2, 4, 6 and 8. The first holds no turn, and each later key holds a
        // quarter turn about the y axis, reversed on odd rings.
        for (uint32_t bar = 0; bar <= 8; bar += 2) {
            sw::Key key;
            key.frame = bar * kBarFrames;
            key.value = {bar == 0 ? 0.0f : kPi / 2, 0, direction, 0};
            rotation.keys.push_back(key);
        }
        // A single position key holds each ring at its own centre for the whole animation.
        turn.tracks = {sw::Track{0xB020, {At(0, centre[0], centre[1], centre[2])}}, rotation};
        s.nodes.push_back(turn);
    }
    // The flight: straight through the rings, weaving a little, with roll.
    s.cameras = {sw::Camera{"Camera01", {0, -260, 10}, {0, 0, 0}, 0, 50}};
    sw::Node camera{0xB003, "Camera01", false, {}, {}};
    // The camera drifts from side to side while flying from y = -300 to 1250. The field of view
    // widens from 70 to 80, and the roll track (0xB024) swings to 20, -15 and 25 before settling
    // at 0.
    camera.tracks = {sw::Track{0xB020,
                               {At(0, 30, -300, 20), At(2 * kBarFrames, -20, 150, -10),
                                At(4 * kBarFrames, 25, 560, 15), At(6 * kBarFrames, -15, 960, -5),
                                At(8 * kBarFrames, 0, 1250, 20)}},
                     sw::Track{0xB023, {Value(0, 70), Value(8 * kBarFrames, 80)}},
                     sw::Track{0xB024,
                               {Value(0, 0), Value(2 * kBarFrames, 20), Value(4 * kBarFrames, -15),
                                Value(6 * kBarFrames, 25), Value(8 * kBarFrames, 0)}}};
    sw::Node target{0xB004, "Camera01", false, {}, {}};
    // The target leads along the axis, 400 further every two bars, and ends at y = 1800, 550
    // beyond the camera's last position.
    target.tracks = {
        sw::Track{0xB020,
                  {At(0, 0, 200, 0), At(2 * kBarFrames, 0, 600, 0), At(4 * kBarFrames, 0, 1000, 10),
                   At(6 * kBarFrames, 0, 1400, 0), At(8 * kBarFrames, 0, 1800, 0)}}};
    s.nodes.push_back(camera);
    s.nodes.push_back(target);
    return s;
}

std::vector<SceneFile> ProductionScenes(const std::string& data) {
    // The two full scenes come first, then the lookout shots, then the rings shots; each shot file
    // is moved into the list.
    std::vector<SceneFile> files = {{"scene.3ds", LookoutScene(data)},
                                    {"rings.3ds", RingsScene(data)}};
    for (auto* shots : {LookoutShots, RingsShots})
        for (SceneFile& f : shots(data)) files.push_back(std::move(f));
    return files;
}
