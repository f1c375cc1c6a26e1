// Shapes and keyframe helpers for the production's 3D scenes. Frames run at
// 10 a beat: a bar is 40 frames.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/scene/scene_writer.h"

namespace shapes {

namespace sw = scene_writer;

constexpr float kPi = 3.14159265f;
constexpr uint32_t kBarFrames = 40;

inline uint16_t Index(size_t i) {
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
               float vRepeat);

// A torus about the y axis centred at `centre`, radii R and r.
sw::Mesh Torus(const std::string& name, const std::string& material, sw::Vec3 centre, float big,
               float small, int around, int across);

// An octahedron, flat coloured: a lantern or a crystal.
sw::Mesh Octahedron(const std::string& name, const std::string& material, sw::Vec3 c, float r,
                    float tall);

// A key of three values; tension 1 stops the motion at the key.
sw::Key At(uint32_t frame, float x, float y, float z, float tension = 0);
sw::Key At(uint32_t frame, sw::Vec3 p, float tension = 0);
// A key of one value (field of view, roll).
sw::Key Value(uint32_t frame, float v, float tension = 0);

// Keys of path(frame) at first, first + step, ... last; `easeIn` and
// `easeOut` bring the motion to rest at the first and last key.
std::vector<sw::Key> Sampled(uint32_t first, uint32_t last, uint32_t step,
                             const std::function<sw::Vec3(float)>& path, bool easeIn, bool easeOut);

// The camera "Camera01" and the two nodes that move it and its target.
struct CameraMove {
    std::vector<sw::Key> position, target, fov, roll;
};
void AddCamera(sw::Scene* s, const CameraMove& move);

// 0..1 eased at both ends.
float Smooth(float t);

}  // namespace shapes
