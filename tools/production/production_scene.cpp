#include "tools/production/production_scene.h"

#include <cmath>

namespace sw = scene_writer;

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kBarFrames = 40;

uint16_t Index(size_t i) {
    return static_cast<uint16_t>(i);
}

// A grid of cells x cells quads over -half..half in x and y at heights h(x, y),
// the texture repeated every `tile` units.
template <typename Height>
sw::Mesh Terrain(const std::string& name, const std::string& material, float half, int cells,
                 float tile, Height h) {
    sw::Mesh m;
    m.name = name;
    m.material = material;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            const float x = -half + 2 * half * static_cast<float>(i) / static_cast<float>(cells);
            const float y = -half + 2 * half * static_cast<float>(j) / static_cast<float>(cells);
            m.vertices.push_back({x, y, h(x, y)});
            m.uv.push_back({x / tile, y / tile});
        }
    const int row = cells + 1;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const size_t a = static_cast<size_t>(j * row + i), b = a + 1;
            const size_t c = a + static_cast<size_t>(row), d = c + 1;
            m.faces.push_back({Index(a), Index(b), Index(d)});
            m.faces.push_back({Index(a), Index(d), Index(c)});
        }
    return m;
}

// A surface of revolution about the z axis through (cx, cy): rings of
// (radius, height) pairs, `segments` around, the texture wrapping `uRepeat`
// times around and running v along the profile.
sw::Mesh Lathe(const std::string& name, const std::string& material, float cx, float cy,
               const std::vector<std::array<float, 2>>& profile, int segments, float uRepeat,
               float vRepeat) {
    sw::Mesh m;
    m.name = name;
    m.material = material;
    for (size_t k = 0; k < profile.size(); ++k)
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const float r = profile[k][0];
            m.vertices.push_back({cx + r * std::cos(a), cy + r * std::sin(a), profile[k][1]});
            m.uv.push_back(
                {uRepeat * static_cast<float>(s) / static_cast<float>(segments),
                 vRepeat * static_cast<float>(k) / static_cast<float>(profile.size() - 1)});
        }
    const size_t row = static_cast<size_t>(segments + 1);
    for (size_t k = 0; k + 1 < profile.size(); ++k)
        for (size_t s = 0; s < static_cast<size_t>(segments); ++s) {
            const size_t a = k * row + s, b = a + 1, c = a + row, d = c + 1;
            m.faces.push_back({Index(a), Index(b), Index(d)});
            m.faces.push_back({Index(a), Index(d), Index(c)});
        }
    return m;
}

// A torus about the y axis centred at `centre`, radii R and r.
sw::Mesh Torus(const std::string& name, const std::string& material, sw::Vec3 centre, float big,
               float small, int around, int across) {
    sw::Mesh m;
    m.name = name;
    m.material = material;
    m.origin = centre;
    for (int i = 0; i <= around; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(around);
        for (int j = 0; j <= across; ++j) {
            const float b = 2 * kPi * static_cast<float>(j) / static_cast<float>(across);
            const float ring = big + small * std::cos(b);
            m.vertices.push_back({centre[0] + ring * std::cos(a), centre[1] + small * std::sin(b),
                                  centre[2] + ring * std::sin(a)});
            m.uv.push_back({2.0f * static_cast<float>(i) / static_cast<float>(around),
                            static_cast<float>(j) / static_cast<float>(across)});
        }
    }
    const size_t row = static_cast<size_t>(across + 1);
    for (size_t i = 0; i < static_cast<size_t>(around); ++i)
        for (size_t j = 0; j < static_cast<size_t>(across); ++j) {
            const size_t a = i * row + j, b = a + 1, c = a + row, d = c + 1;
            m.faces.push_back({Index(a), Index(c), Index(d)});
            m.faces.push_back({Index(a), Index(d), Index(b)});
        }
    return m;
}

// An octahedron, flat coloured: a lantern or a crystal.
sw::Mesh Octahedron(const std::string& name, const std::string& material, sw::Vec3 c, float r,
                    float tall) {
    sw::Mesh m;
    m.name = name;
    m.material = material;
    m.vertices = {{c[0] + r, c[1], c[2]}, {c[0], c[1] + r, c[2]},    {c[0] - r, c[1], c[2]},
                  {c[0], c[1] - r, c[2]}, {c[0], c[1], c[2] + tall}, {c[0], c[1], c[2] - tall}};
    for (uint16_t k = 0; k < 4; ++k) {
        const uint16_t n = static_cast<uint16_t>((k + 1) % 4);
        m.faces.push_back({k, n, 4});
        m.faces.push_back({n, k, 5});
    }
    return m;
}

sw::Key At(uint32_t frame, float x, float y, float z) {
    sw::Key k;
    k.frame = frame;
    k.value = {x, y, z, 0};
    return k;
}

sw::Key Value(uint32_t frame, float v) {
    sw::Key k;
    k.frame = frame;
    k.value = {v, 0, 0, 0};
    return k;
}

float Hill(float x, float y) {
    const float d2 = x * x + y * y;
    return 70 * std::exp(-d2 / (170.0f * 170.0f)) - 22 +
           10 * std::sin(x * 0.011f) * std::cos(y * 0.013f) +
           14 * std::exp(-((x - 330) * (x - 330) + (y + 250) * (y + 250)) / (120.0f * 120.0f));
}

}  // namespace

sw::Scene LookoutScene(const std::string& data) {
    sw::Scene s;
    s.materials = {{"Sand", 0xC8B080, false, "", ""},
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
    // The land as facets in the colours of their height: sand by the water,
    // two greens, moss on the hilltop; faces wholly under the water are
    // left out. Flat faces are lit by how squarely they face the camera.
    const sw::Mesh land = Terrain("Land", "", 640, 20, 160, Hill);
    const char* const kinds[] = {"Sand", "Grass", "Meadow", "Moss"};
    for (int kind = 0; kind < 4; ++kind) {
        sw::Mesh part = land;
        part.name = std::string("Land") + kinds[kind];
        part.material = kinds[kind];
        part.uv.clear();
        part.faces.clear();
        for (size_t i = 0; i < land.faces.size(); ++i) {
            const auto& f = land.faces[i];
            const float z0 = land.vertices[f[0]][2], z1 = land.vertices[f[1]][2],
                        z2 = land.vertices[f[2]][2];
            if (z0 < -7 && z1 < -7 && z2 < -7) continue;
            const float z = (z0 + z1 + z2) / 3;
            const int k = z < 0 ? 0 : z > 38 ? 3 : (i / 2 + i / 40) % 3 == 0 ? 2 : 1;
            if (k == kind) part.faces.push_back(f);
        }
        s.meshes.push_back(part);
    }
    s.meshes.push_back(Terrain("Water", "Water", 2400, 4, 700, [](float, float) { return -6.0f; }));
    const float base = Hill(0, 0) - 4;
    // The tower: a tapering stone shaft, a deck, a railing band and a roof.
    s.meshes.push_back(Lathe("Tower", "Stone", 0, 0,
                             {{22, base}, {19, base + 50}, {16, base + 100}, {16, base + 110}}, 14,
                             3, 2));
    s.meshes.push_back(Lathe(
        "Deck", "Deck", 0, 0,
        {{0.1f, base + 110}, {28, base + 110}, {28, base + 116}, {0.1f, base + 116}}, 14, 1, 1));
    s.meshes.push_back(Lathe("Roof", "Roof", 0, 0,
                             {{30, base + 138}, {14, base + 150}, {0.1f, base + 164}}, 14, 2, 1));
    for (int k = 0; k < 4; ++k) {
        const float a = kPi / 4 + kPi / 2 * static_cast<float>(k);
        s.meshes.push_back(Lathe("Post" + std::to_string(k), "Trunk", 24 * std::cos(a),
                                 24 * std::sin(a), {{2.5f, base + 116}, {2.5f, base + 139}}, 4, 1,
                                 1));
    }
    // Pines around the hill.
    for (int k = 0; k < 9; ++k) {
        const float a = 0.7f * static_cast<float>(k) + 0.3f;
        const float r = 120 + 40 * std::sin(static_cast<float>(k) * 2.1f);
        const float x = r * std::cos(a), y = r * std::sin(a), z = Hill(x, y) - 2;
        s.meshes.push_back(Lathe("Pine" + std::to_string(k), "Pine", x, y,
                                 {{16, z + 10}, {10, z + 30}, {0.1f, z + 56}}, 6, 1, 1));
        s.meshes.push_back(
            Lathe("Trunk" + std::to_string(k), "Trunk", x, y, {{3, z}, {3, z + 11}}, 4, 1, 1));
    }
    // Lanterns hovering around the tower, each with a light.
    const sw::Vec3 lanterns[] = {{60, -40, base + 70},  {-50, 60, base + 90},
                                 {-70, -60, base + 40}, {40, 80, base + 120},
                                 {90, 30, base + 20},   {-20, -90, base + 130}};
    for (size_t k = 0; k < 6; ++k) {
        s.meshes.push_back(Octahedron("Lantern" + std::to_string(k), "Lantern", lanterns[k], 5, 8));
        // Every other lantern carries a light: each glow costs a square of
        // pixels that grows as the camera comes near.
        if (k % 2 == 0)
            s.lights.push_back(sw::Light{"Glow" + std::to_string(k),
                                         {lanterns[k][0], lanterns[k][1], lanterns[k][2] + 0.5f},
                                         0xFFB060});
    }
    s.lights.push_back(sw::Light{"Beacon", {0, 0, base + 128}, 0xFFE0A0});

    // 16 bars: a slow climb round the tower, then a sweep past the deck.
    s.lastFrame = 16 * kBarFrames + 1;
    s.cameras = {sw::Camera{"Camera01", {-420, -300, 60}, {0, 0, base + 60}, 0, 40}};
    sw::Node camera{0xB003, "Camera01", false, {}, {}};
    camera.tracks = {
        sw::Track{0xB020,
                  {At(0, -420, -300, 40), At(2 * kBarFrames, -300, -380, 60),
                   At(4 * kBarFrames, 60, -420, 90), At(6 * kBarFrames, 330, -200, 120),
                   At(8 * kBarFrames, 260, 160, 200), At(10 * kBarFrames, -40, 190, 150),
                   At(12 * kBarFrames, -170, 60, 130), At(14 * kBarFrames, -130, -120, 170),
                   At(16 * kBarFrames, 120, -240, 240)}},
        sw::Track{0xB023, {Value(0, 55), Value(8 * kBarFrames, 60), Value(16 * kBarFrames, 70)}}};
    sw::Node target{0xB004, "Camera01", false, {}, {}};
    target.tracks = {sw::Track{
        0xB020,
        {At(0, 0, 0, base + 40), At(4 * kBarFrames, 0, 0, base + 80),
         At(8 * kBarFrames, 0, 0, base + 120), At(10 * kBarFrames, 0, 0, base + 130),
         At(12 * kBarFrames, 30, -30, base + 110), At(16 * kBarFrames, -120, 140, base + 60)}}};
    s.nodes = {camera, target};
    return s;
}

sw::Scene RingsScene(const std::string& data) {
    sw::Scene s;
    s.materials = {{"Ring", 0xFF60C0, false, data + "rings.bmp", ""},
                   {"Panel", 0x40C0FF, false, data + "panel.bmp", ""},
                   {"Core", 0xFFF0C0, false, "", ""}};
    // The floor: separate tiles so each shows one whole panel.
    sw::Mesh floor;
    floor.name = "Floor";
    floor.material = "Panel";
    const float tile = 100, floorZ = -130;
    for (int j = 0; j < 18; ++j)
        for (int i = -2; i < 2; ++i) {
            const float x = static_cast<float>(i) * tile, y = -200 + static_cast<float>(j) * tile;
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
    s.lastFrame = 8 * kBarFrames + 1;
    constexpr int kRings = 8;
    for (int k = 0; k < kRings; ++k) {
        const sw::Vec3 centre{0, 200.0f * static_cast<float>(k), 0};
        const std::string name = "Ring" + std::to_string(k);
        s.meshes.push_back(Torus(name, "Ring", centre, 66, 7, 18, 8));
        // A lamp above every other ring, a light under a small core: high
        // enough that its glow stays off the screen while the camera passes
        // beneath it (a near glow is a square of pixels as wide as the view).
        if (k % 2) {
            s.lights.push_back(
                sw::Light{"Light" + std::to_string(k), {0, centre[1], 104}, 0xFFFFFF});
            s.meshes.push_back(
                Octahedron("Core" + std::to_string(k), "Core", {0, centre[1], 114}, 4, 5));
        }
        // Each ring turns about its own axis, alternate rings the other way,
        // a quarter turn every two bars.
        sw::Node turn{0xB002, name, false, {}, {}};
        sw::Track rotation{0xB021, {}};
        const float direction = k % 2 ? -1.0f : 1.0f;
        for (uint32_t bar = 0; bar <= 8; bar += 2) {
            sw::Key key;
            key.frame = bar * kBarFrames;
            key.value = {bar == 0 ? 0.0f : kPi / 2, 0, direction, 0};
            rotation.keys.push_back(key);
        }
        turn.tracks = {sw::Track{0xB020, {At(0, centre[0], centre[1], centre[2])}}, rotation};
        s.nodes.push_back(turn);
    }
    // The flight: straight through the rings, weaving a little, with roll.
    s.cameras = {sw::Camera{"Camera01", {0, -260, 10}, {0, 0, 0}, 0, 50}};
    sw::Node camera{0xB003, "Camera01", false, {}, {}};
    camera.tracks = {sw::Track{0xB020,
                               {At(0, 30, -300, 20), At(2 * kBarFrames, -20, 150, -10),
                                At(4 * kBarFrames, 25, 560, 15), At(6 * kBarFrames, -15, 960, -5),
                                At(8 * kBarFrames, 0, 1250, 20)}},
                     sw::Track{0xB023, {Value(0, 70), Value(8 * kBarFrames, 80)}},
                     sw::Track{0xB024,
                               {Value(0, 0), Value(2 * kBarFrames, 20), Value(4 * kBarFrames, -15),
                                Value(6 * kBarFrames, 25), Value(8 * kBarFrames, 0)}}};
    sw::Node target{0xB004, "Camera01", false, {}, {}};
    target.tracks = {
        sw::Track{0xB020,
                  {At(0, 0, 200, 0), At(2 * kBarFrames, 0, 600, 0), At(4 * kBarFrames, 0, 1000, 10),
                   At(6 * kBarFrames, 0, 1400, 0), At(8 * kBarFrames, 0, 1800, 0)}}};
    s.nodes.push_back(camera);
    s.nodes.push_back(target);
    return s;
}
