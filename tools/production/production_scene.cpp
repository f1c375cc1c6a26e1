#include "tools/production/production_scene.h"

#include <cmath>

namespace sw = scene_writer;

sw::Scene ProductionScene(const std::string& texture) {
    sw::Scene s;
    s.materials = {{"Globe", 0xFFFFFF, false, texture, ""}, {"Floor", 0x4060A0, false, "", ""}};
    sw::Mesh sphere;
    sphere.name = "Sphere";
    sphere.material = "Globe";
    constexpr int kLong = 48, kLat = 16;
    for (int i = 0; i <= kLat; ++i) {
        const float theta = static_cast<float>(M_PI) * static_cast<float>(i) / kLat;
        for (int j = 0; j <= kLong; ++j) {
            const float phi = 2 * static_cast<float>(M_PI) * static_cast<float>(j) / kLong;
            sphere.vertices.push_back({30 * std::sin(theta) * std::cos(phi),
                                       30 * std::sin(theta) * std::sin(phi), 30 * std::cos(theta)});
            sphere.uv.push_back(
                {static_cast<float>(j) / kLong * 4, static_cast<float>(i) / kLat * 2});
        }
    }
    for (int i = 0; i < kLat; ++i)
        for (int j = 0; j < kLong; ++j) {
            const auto a = static_cast<uint16_t>(i * (kLong + 1) + j),
                       b = static_cast<uint16_t>(a + 1);
            const auto c = static_cast<uint16_t>(a + kLong + 1), d = static_cast<uint16_t>(c + 1);
            sphere.faces.push_back({a, c, b});
            sphere.faces.push_back({b, c, d});
        }
    sw::Mesh floor = sw::Quad("Floor", 0, 200, "Floor");
    for (auto& v : floor.vertices) std::swap(v[1], v[2]), v[2] = -40;
    s.meshes = {sphere, floor};
    s.cameras = {sw::Camera{"Camera01", {0, -120, 30}, {0, 0, 0}, 0, 35}};
    s.lights = {sw::Light{"Sun", {60, -60, 60}, 0xFFFFFF},
                sw::Light{"Fill", {-50, -40, 20}, 0xFFFFFF}};
    s.lastFrame = 200;
    sw::Node camera{0xB003, "Camera01", false, {}, {}};
    camera.tracks = {
        sw::Track{0xB020,
                  {{0, {0, -120, 30, 0}}, {100, {90, -90, 40, 0}}, {200, {0, -120, 30, 0}}}},
        sw::Track{0xB023, {{0, {60, 0, 0, 0}}}}};
    sw::Node turn{0xB002, "Sphere", false, {}, {}};
    turn.tracks = {
        sw::Track{0xB021, {{0, {0, 0, 0, 1}}, {100, {3, 0, 0, 1}}, {200, {3, 0, 0, 1}}}}};
    s.nodes = {camera, turn};
    return s;
}
