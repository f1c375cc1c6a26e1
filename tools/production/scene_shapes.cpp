/*
 * Builds meshes and keyframes for the production's scenes. Lathe and Torus lay their vertices out
 * as rows of segments + 1 points. The last point of each row repeats the first position at the
 * full texture repeat, so the seam gets its own coordinates. Each cell is then covered with two
 * triangles through 16-bit indices. The key helpers fill scene_writer keys, and AddCamera turns
 * four key lists into the scene's camera and the two nodes that move it and its target.
 */
#include "tools/production/scene_shapes.h"

#include <cmath>

namespace shapes {

// Ring k holds segments + 1 points from angle 0 to 2π, with v = vRepeat·k/(entries − 1), so v runs
// from 0 on the first ring to vRepeat on the last. Three profile entries at 4 segments give 15
// vertices and 16 faces.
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
    // Corners a and b lie on ring k, c and d in the same columns on ring k + 1; Index only casts,
    // so vertex numbers above 65,535 would wrap.
    const size_t row = static_cast<size_t>(segments + 1);
    for (size_t k = 0; k + 1 < profile.size(); ++k)
        for (size_t s = 0; s < static_cast<size_t>(segments); ++s) {
            const size_t a = k * row + s, b = a + 1, c = a + row, d = c + 1;
            m.faces.push_back({Index(a), Index(b), Index(d)});
            m.faces.push_back({Index(a), Index(d), Index(c)});
        }
    return m;
}

// The angle a sweeps the x-z plane and b goes around the tube, whose offset lands in y; u runs
// 0..2, so the texture wraps twice around. Setting origin makes WriteMesh put centre into the
// mesh's matrix.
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

sw::Mesh Octahedron(const std::string& name, const std::string& material, sw::Vec3 c, float r,
                    float tall) {
    sw::Mesh m;
    m.name = name;
    m.material = material;
    // Points 0 to 3 ring the equator at radius r, and 4 and 5 are the apexes at +tall and −tall in
    // z. No uv is set, so WriteMesh leaves out the mapping chunk.
    m.vertices = {{c[0] + r, c[1], c[2]}, {c[0], c[1] + r, c[2]},    {c[0] - r, c[1], c[2]},
                  {c[0], c[1] - r, c[2]}, {c[0], c[1], c[2] + tall}, {c[0], c[1], c[2] - tall}};
    // Each k pairs with the next equator point (3 wraps to 0) for one upper and one reversed lower
    // face, eight faces in all.
    for (uint16_t k = 0; k < 4; ++k) {
        const uint16_t n = static_cast<uint16_t>((k + 1) % 4);
        m.faces.push_back({k, n, 4});
        m.faces.push_back({n, k, 5});
    }
    return m;
}

// Only tension is set, so WriteTrack writes at most the tension flag; position tracks write three
// values and drop the fourth.
sw::Key At(uint32_t frame, float x, float y, float z, float tension) {
    sw::Key k;
    k.frame = frame;
    k.value = {x, y, z, 0};
    k.tension = tension;
    return k;
}

sw::Key At(uint32_t frame, sw::Vec3 p, float tension) {
    return At(frame, p[0], p[1], p[2], tension);
}

sw::Key Value(uint32_t frame, float v, float tension) {
    sw::Key k;
    k.frame = frame;
    k.value = {v, 0, 0, 0};
    k.tension = tension;
    return k;
}

// Keys stop at the last step not past last: first 0, last 100, step 30 gives keys at 0, 30, 60 and
// 90.
std::vector<sw::Key> Sampled(uint32_t first, uint32_t last, uint32_t step,
                             const std::function<sw::Vec3(float)>& path, bool easeIn,
                             bool easeOut) {
    std::vector<sw::Key> keys;
    for (uint32_t f = first; f <= last; f += step) {
        // The test f + step > last marks the final key produced, so in that example easeOut stills
        // frame 90, not 100.
        const float tension = (f == first && easeIn) || (f + step > last && easeOut) ? 1.0f : 0.0f;
        keys.push_back(At(f, path(static_cast<float>(f)), tension));
    }
    return keys;
}

// The static camera takes the first position and target keys, so both lists need at least one key;
// cameras is replaced, while the two nodes are appended to any existing ones.
void AddCamera(sw::Scene* s, const CameraMove& move) {
    const sw::Vec3 p{move.position[0].value[0], move.position[0].value[1],
                     move.position[0].value[2]};
    const sw::Vec3 t{move.target[0].value[0], move.target[0].value[1], move.target[0].value[2]};
    s->cameras = {sw::Camera{"Camera01", p, t, 0, 40}};
    sw::Node camera{0xB003, "Camera01", false, {}, {}};
    camera.tracks = {sw::Track{0xB020, move.position}, sw::Track{0xB023, move.fov}};
    if (!move.roll.empty()) camera.tracks.push_back(sw::Track{0xB024, move.roll});
    sw::Node target{0xB004, "Camera01", false, {}, {sw::Track{0xB020, move.target}}};
    s->nodes.push_back(camera);
    s->nodes.push_back(target);
}

// Clamps t to 0..1, then returns 3t² − 2t³; t = 0.25 gives 0.15625.
float Smooth(float t) {
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return t * t * (3 - 2 * t);
}

}  // namespace shapes
