// A benchmark scene: a textured sphere of 1,536 faces turning over a floor,
// seen by a camera that swings around it, lit by two lights.
#pragma once

#include <cmath>
#include <string>

#include "tools/scene/scene_writer.h"

namespace scene_writer {

// Everything here is fixed except texture, which names the Globe material's map file; the camera
// swings out and back over frames 0 to 200.
inline Scene GlobeScene(const std::string& texture) {
    Scene s;
    s.materials = {{"Globe", 0xFFFFFF, false, texture, ""}, {"Floor", 0x4060A0, false, "", ""}};
    Mesh sphere;
    sphere.name = "Sphere";
    sphere.material = "Globe";
    // 17 rings of 49 points run from the pole at z = 30 to the pole at z = −30, with the seam
    // column repeated. u runs 0..4 and v runs 0..2, tiling the texture four times around and twice
    // from pole to pole; 16 × 48 × 2 gives the 1,536 faces.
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
    Mesh floor = Quad("Floor", 0, 200, "Floor");
    // Quad stands upright in y = 0; swapping y and z lays it flat, and z = −40 puts it 10 below
    // the sphere's lowest point.
    for (auto& v : floor.vertices) std::swap(v[1], v[2]), v[2] = -40;
    s.meshes = {sphere, floor};
    s.cameras = {Camera{"Camera01", {0, -120, 30}, {0, 0, 0}, 0, 35}};
    s.lights = {Light{"Sun", {60, -60, 60}, 0xFFFFFF}, Light{"Fill", {-50, -40, 20}, 0xFFFFFF}};
    s.lastFrame = 200;
    Node camera{0xB003, "Camera01", false, {}, {}};
    camera.tracks = {
        Track{0xB020, {{0, {0, -120, 30, 0}}, {100, {90, -90, 40, 0}}, {200, {0, -120, 30, 0}}}},
        Track{0xB023, {{0, {60, 0, 0, 0}}}}};
    Node turn{0xB002, "Sphere", false, {}, {}};
    // Rotation keys carry four values, all of which WriteTrack writes for 0xB021.
    turn.tracks = {Track{0xB021, {{0, {0, 0, 0, 1}}, {100, {3, 0, 0, 1}}, {200, {3, 0, 0, 1}}}}};
    s.nodes = {camera, turn};
    return s;
}

}  // namespace scene_writer
