// Writes 3ds scene files from code: the production's scene, test scenes and
// fuzz seeds.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace scene_writer {

// Builds a chunk tree in one byte vector. Each chunk is a 2-byte id and a 4-byte length covering
// its header, content and children, in host byte order. Begin writes the id and a zero length and
// returns the id's offset. End patches the length from that offset to the current end, so chunks
// must be ended innermost first.
class ChunkWriter {
public:
    // Opens a chunk; its length is filled in by End.
    size_t Begin(uint16_t id) {
        U16(id);
        const size_t at = bytes.size();
        U32(0);
        // at was taken after the id, so at − 2 is the chunk start; a chunk begun on an empty
        // buffer returns 0.
        return at - 2;
    }
    void End(size_t at) {
        // The length counts the six header bytes too: a chunk holding a single U8 gets length 7.
        const uint32_t length = static_cast<uint32_t>(bytes.size() - at);
        std::memcpy(&bytes[at + 2], &length, 4);
    }
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void Float(float v) { Raw(&v, 4); }
    void Floats(const float* v, int n) {
        for (int i = 0; i < n; ++i) Float(v[i]);
    }
    // size() + 1 also writes the terminating NUL from c_str.
    void Str(const std::string& s) { Raw(s.c_str(), s.size() + 1); }
    void Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    std::vector<uint8_t> bytes;
};

using Vec3 = std::array<float, 3>;

struct Material {
    std::string name;
    uint32_t diffuse = 0xFFFFFF;
    bool floatColour = false;  // write the colour as floats instead of bytes
    std::string textureMap;    // empty: none
    std::string reflectionMap;
};

// Counts and indices are written as 16-bit values, so more than 65,535 vertices or faces do not
// fit. uv, when present, is written with its own count and is not checked against vertices.
struct Mesh {
    std::string name;
    std::vector<Vec3> vertices;
    std::vector<std::array<uint16_t, 3>> faces;
    std::vector<std::array<float, 2>> uv;
    std::string material;  // given to every face; empty: none
    bool writeMatrix = true;
    Vec3 origin{0, 0, 0};
};

struct Camera {
    std::string name = "Camera01";
    Vec3 position{0, -10, 0};
    Vec3 target{0, 0, 0};
    float roll = 0;
    float lens = 50;
};

struct Light {
    std::string name = "Light01";
    Vec3 position{0, 0, 0};
    uint32_t color = 0xFFFFFF;
};

// value always holds four floats, and WriteTrack writes the first 1, 3 or 4 of them depending on
// the track id; any non-zero tension, continuity or bias sets a flag bit and is written.
struct Key {
    uint32_t frame = 0;
    std::array<float, 4> value{};
    float tension = 0, continuity = 0, bias = 0;
};

struct Track {
    uint16_t id = 0xB020;
    std::vector<Key> keys;
};

struct Node {
    uint16_t type = 0xB002;
    std::string name;
    bool hasPivot = false;
    Vec3 pivot{0, 0, 0};
    std::vector<Track> tracks;
};

// hasSegment decides whether the keyframe section gets its first/last frame chunk; nodes are
// written in order after all objects.
struct Scene {
    std::vector<Material> materials;
    std::vector<Mesh> meshes;
    std::vector<Camera> cameras;
    std::vector<Light> lights;
    bool hasSegment = true;
    uint32_t firstFrame = 0, lastFrame = 100;
    std::vector<Node> nodes;
};

// The float form scales each byte by 1/255, so 0x4060A0 gives 0.251, 0.376 and 0.627; red, green
// and blue come from bits 23–16, 15–8 and 7–0.
inline void Colour(ChunkWriter& w, uint32_t rgb, bool asFloat) {
    if (asFloat) {
        const size_t c = w.Begin(0x0010);
        w.Float(static_cast<float>(rgb >> 16 & 0xFF) / 255.0f);
        w.Float(static_cast<float>(rgb >> 8 & 0xFF) / 255.0f);
        w.Float(static_cast<float>(rgb & 0xFF) / 255.0f);
        w.End(c);
    } else {
        const size_t c = w.Begin(0x0011);
        w.U8(rgb >> 16 & 0xFF), w.U8(rgb >> 8 & 0xFF), w.U8(rgb & 0xFF);
        w.End(c);
    }
}

// The entry holds the name chunk, then the diffuse colour wrapped in its own chunk. After that
// comes a map chunk with a file-name subchunk for each non-empty file, texture before reflection.
inline void WriteMaterial(ChunkWriter& w, const Material& m) {
    const size_t entry = w.Begin(0xAFFF);
    size_t c = w.Begin(0xA000);
    w.Str(m.name);
    w.End(c);
    c = w.Begin(0xA020);
    Colour(w, m.diffuse, m.floatColour);
    w.End(c);
    for (const auto& [id, file] :
         {std::pair<uint16_t, std::string>{0xA200, m.textureMap}, {0xA220, m.reflectionMap}}) {
        if (file.empty()) continue;
        const size_t map = w.Begin(id);
        c = w.Begin(0xA300);
        w.Str(file);
        w.End(c);
        w.End(map);
    }
    w.End(entry);
}

// Subchunks follow a fixed order: vertices, then uv when present, then the matrix when writeMatrix
// is set, then faces. The matrix is always identity axes followed by origin, so only a translation
// can be given.
inline void WriteMesh(ChunkWriter& w, const Mesh& m) {
    const size_t object = w.Begin(0x4000);
    w.Str(m.name);
    const size_t mesh = w.Begin(0x4100);
    size_t c = w.Begin(0x4110);
    w.U16(static_cast<uint16_t>(m.vertices.size()));
    for (const Vec3& v : m.vertices) w.Floats(v.data(), 3);
    w.End(c);
    if (!m.uv.empty()) {
        c = w.Begin(0x4140);
        w.U16(static_cast<uint16_t>(m.uv.size()));
        for (const auto& uv : m.uv) w.Floats(uv.data(), 2);
        w.End(c);
    }
    if (m.writeMatrix) {
        c = w.Begin(0x4160);
        const float axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        w.Floats(axes, 9);
        w.Floats(m.origin.data(), 3);
        w.End(c);
    }
    const size_t faces = w.Begin(0x4120);
    w.U16(static_cast<uint16_t>(m.faces.size()));
    // Each face is written as three indices followed by the flag word 7.
    for (const auto& f : m.faces) w.U16(f[0]), w.U16(f[1]), w.U16(f[2]), w.U16(7);
    // The material chunk sits inside the faces chunk, since End(faces) comes after it, and lists
    // every face by number.
    if (!m.material.empty()) {
        c = w.Begin(0x4130);
        w.Str(m.material);
        w.U16(static_cast<uint16_t>(m.faces.size()));
        for (size_t i = 0; i < m.faces.size(); ++i) w.U16(static_cast<uint16_t>(i));
        w.End(c);
    }
    w.End(faces);
    w.End(mesh);
    w.End(object);
}

inline void WriteTrack(ChunkWriter& w, const Track& t) {
    // 0xB021 keys carry four values, 0xB020 and 0xB022 keys three, and any other id one, as for
    // the 0xB023 and 0xB024 tracks that AddCamera writes.
    const int values = t.id == 0xB021 ? 4 : (t.id == 0xB020 || t.id == 0xB022) ? 3 : 1;
    const size_t c = w.Begin(t.id);
    // A 16-bit zero and two 32-bit zeros precede the key count in every track.
    w.U16(0);
    w.U32(0), w.U32(0);
    w.U32(static_cast<uint32_t>(t.keys.size()));
    for (const Key& k : t.keys) {
        w.U32(k.frame);
        // Bits 0, 1 and 2 mark tension, continuity and bias, and only flagged floats are written,
        // in that order, before the values. A position key with tension 1 therefore takes 4 + 2 +
        // 4 + 12 = 22 bytes.
        const uint16_t flags =
            (k.tension != 0 ? 1 : 0) | (k.continuity != 0 ? 2 : 0) | (k.bias != 0 ? 4 : 0);
        w.U16(flags);
        if (flags & 1) w.Float(k.tension);
        if (flags & 2) w.Float(k.continuity);
        if (flags & 4) w.Float(k.bias);
        w.Floats(k.value.data(), values);
    }
    w.End(c);
}

// The root chunk holds the version chunk, then the object section, then the keyframe section. The
// object section has materials, meshes, cameras and lights in that order, each mesh, camera and
// light in its own named 0x4000 object chunk.
inline std::vector<uint8_t> Write(const Scene& s) {
    ChunkWriter w;
    const size_t root = w.Begin(0x4D4D);
    size_t c = w.Begin(0x0002);  // file version, not read
    w.U32(3);
    w.End(c);
    const size_t data = w.Begin(0x3D3D);
    for (const Material& m : s.materials) WriteMaterial(w, m);
    for (const Mesh& m : s.meshes) WriteMesh(w, m);
    for (const Camera& cam : s.cameras) {
        const size_t object = w.Begin(0x4000);
        w.Str(cam.name);
        c = w.Begin(0x4700);
        w.Floats(cam.position.data(), 3);
        w.Floats(cam.target.data(), 3);
        w.Float(cam.roll), w.Float(cam.lens);
        w.End(c);
        w.End(object);
    }
    for (const Light& l : s.lights) {
        const size_t object = w.Begin(0x4000);
        w.Str(l.name);
        c = w.Begin(0x4600);
        w.Floats(l.position.data(), 3);
        // Light colours are always written in the float form.
        Colour(w, l.color, true);
        w.End(c);
        w.End(object);
    }
    w.End(data);
    const size_t keyframes = w.Begin(0xB000);
    if (s.hasSegment) {
        c = w.Begin(0xB008);
        w.U32(s.firstFrame), w.U32(s.lastFrame);
        w.End(c);
    }
    for (const Node& n : s.nodes) {
        const size_t node = w.Begin(n.type);
        c = w.Begin(0xB010);
        w.Str(n.name);
        // After the node name, two 16-bit zeros and 0xFFFF are written for every node.
        w.U16(0), w.U16(0), w.U16(0xFFFF);
        w.End(c);
        if (n.hasPivot) {
            c = w.Begin(0xB013);
            w.Floats(n.pivot.data(), 3);
            w.End(c);
        }
        for (const Track& t : n.tracks) WriteTrack(w, t);
        w.End(node);
    }
    w.End(keyframes);
    w.End(root);
    return w.bytes;
}

// Writes the bytes as given through a temporary stream, which closes when the statement ends.
inline void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A quad of two faces in the plane y = depth, spanning -half..half in x and z,
// with texture coordinates 0..1.
inline Mesh Quad(const std::string& name, float depth, float half,
                 const std::string& material = "") {
    // The vertices go around the square in order, each uv matching its corner, and the two faces
    // share the diagonal from vertex 0 to vertex 2.
    Mesh m;
    m.name = name;
    m.vertices = {
        {-half, depth, -half}, {half, depth, -half}, {half, depth, half}, {-half, depth, half}};
    m.faces = {{0, 1, 2}, {0, 2, 3}};
    m.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.material = material;
    return m;
}

// A mesh over a (rows + 1) x (columns + 1) lattice of points, point(i, j)
// giving the position and texture coordinates of row i, column j; every
// lattice cell is a quad of two faces. At most 65,535 points.
template <typename Point>
Mesh Lattice(const std::string& name, int rows, int columns, const std::string& material,
             Point point) {
    // Points are stored row by row, columns + 1 per row. Each cell, with a and b on row i and c
    // and d on row i + 1, gives faces a-c-b and b-c-d; 2 rows by 3 columns give 12 points and 12
    // faces.
    Mesh m;
    m.name = name;
    m.material = material;
    for (int i = 0; i <= rows; ++i) {
        for (int j = 0; j <= columns; ++j) {
            const auto [position, uv] = point(i, j);
            m.vertices.push_back(position);
            m.uv.push_back(uv);
        }
    }
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const auto a = static_cast<uint16_t>(i * (columns + 1) + j);
            const auto b = static_cast<uint16_t>(a + 1);
            const auto c = static_cast<uint16_t>(a + columns + 1);
            const auto d = static_cast<uint16_t>(c + 1);
            m.faces.push_back({a, c, b});
            m.faces.push_back({b, c, d});
        }
    }
    return m;
}

using LatticePoint = std::pair<Vec3, std::array<float, 2>>;

// A grid of columns x rows quads in the plane y = depth, spanning
// -halfWidth..halfWidth in x and -halfHeight..halfHeight in z, with texture
// coordinates 0..1 across it.
inline Mesh Grid(const std::string& name, int columns, int rows, float depth, float halfWidth,
                 float halfHeight, const std::string& material = "") {
    // v is flipped, so row 0 lies at z = +halfHeight with a texture v of 1.
    return Lattice(name, rows, columns, material, [&](int i, int j) {
        const float u = static_cast<float>(j) / static_cast<float>(columns);
        const float v = static_cast<float>(i) / static_cast<float>(rows);
        return LatticePoint{{(2 * u - 1) * halfWidth, depth, (1 - 2 * v) * halfHeight}, {u, 1 - v}};
    });
}

// A torus of rings x sides quads about the z axis through centre, the texture
// repeated uRepeat times around and vRepeat times across the tube.
inline Mesh Torus(const std::string& name, int rings, int sides, float radius, float tube,
                  Vec3 centre, const std::string& material = "", float uRepeat = 1,
                  float vRepeat = 1) {
    constexpr float kTurn = 6.28318530718f;
    // The ring angle a sweeps the x-y plane and the tube angle b puts its offset into z, unlike
    // shapes::Torus, which turns about y. Both repeat their seam points.
    return Lattice(name, rings, sides, material, [&](int i, int j) {
        const float a = kTurn * static_cast<float>(i) / static_cast<float>(rings);
        const float b = kTurn * static_cast<float>(j) / static_cast<float>(sides);
        const float r = radius + tube * std::cos(b);
        return LatticePoint{{centre[0] + r * std::cos(a), centre[1] + r * std::sin(a),
                             centre[2] + tube * std::sin(b)},
                            {uRepeat * static_cast<float>(i) / static_cast<float>(rings),
                             vRepeat * static_cast<float>(j) / static_cast<float>(sides)}};
    });
}

// A small scene that uses every kind of chunk: two materials (one textured),
// a quad, a camera with its target, a light and keyframe tracks.
inline Scene Sample(const std::string& texture = "texture.bmp") {
    // Wood is the float-colour material, so both colour chunk forms appear. Front has a pivot plus
    // position and rotation tracks, and the camera's target is a separate 0xB004 node.
    Scene s;
    s.materials = {{"Red", 0xFF0000, false, "", ""}, {"Wood", 0x808080, true, texture, ""}};
    s.meshes = {Quad("Front", 0, 2, "Red"), Quad("Back", 5, 4, "Wood")};
    s.cameras = {Camera{}};
    s.lights = {Light{"Light01", {0, -2, 0}, 0xFFFFFF}};
    Node camera{0xB003, "Camera01", false, {}, {}};
    camera.tracks = {Track{0xB020, {Key{0, {0, -10, 0, 0}}, Key{100, {0, -12, 0, 0}}}},
                     Track{0xB023, {Key{0, {60, 0, 0, 0}}}}};
    Node target{0xB004, "Camera01", false, {}, {Track{0xB020, {Key{0, {0, 0, 0, 0}}}}}};
    Node front{0xB002, "Front", true, {0, 0, 0}, {}};
    front.tracks = {
        Track{0xB020, {Key{0, {0, 0, 0, 0}}, Key{50, {1, 0, 0, 0}}, Key{100, {0, 0, 0, 0}}}},
        Track{0xB021, {Key{0, {0, 0, 0, 1}}, Key{100, {0.5f, 0, 0, 1}}}}};
    s.nodes = {camera, target, front};
    return s;
}

}  // namespace scene_writer
