// Transform, clipping, projection and the scanline rasteriser.
#include "plugins/generic/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace scene {
namespace {

constexpr int kMaxSortedFaces = 4096;
constexpr int kMaxClipVertices = 30000;
constexpr int kMaxPolygonVertices = 10;
constexpr float kPi = 3.14159265358979f;

// Float to int, truncating; out-of-range values saturate and NaN gives 0.
int32_t ToInt(float v) {
    if (v != v) return 0;
    if (v >= 1.0e8f) return 100000000;
    if (v <= -1.0e8f) return -100000000;
    return static_cast<int32_t>(v);
}

// A texel coordinate: rounded, reduced to its low 8 bits.
uint32_t TexelCoordinate(float v) {
    if (!std::isfinite(v)) return 0;
    const float r = std::nearbyint(std::fmod(v, 65536.0f));
    return static_cast<uint32_t>(static_cast<int32_t>(r)) & 0xFF;
}

struct Vec3 {
    float x, y, z;
};

Vec3 RowTimes(const float* p, const float m[3][3]) {
    return {p[0] * m[0][0] + p[1] * m[1][0] + p[2] * m[2][0],
            p[0] * m[0][1] + p[1] * m[1][1] + p[2] * m[2][1],
            p[0] * m[0][2] + p[1] * m[1][2] + p[2] * m[2][2]};
}

Vec3 Normalise(Vec3 v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(len > 0.0f)) return v;
    return {v.x / len, v.y / len, v.z / len};
}

struct Plane {
    Vec3 n;
    float d;
};

struct View {
    float c[3][3];  // world to camera
    Vec3 position;
    float focal;
    float halfW, halfH;
    Plane planes[5];
};

struct Polygon {
    int count;
    Vertex* v[kMaxPolygonVertices];
};

struct SortedFace {
    float key;
    Face* face;
    Mesh* mesh;
};

// Per-frame pools, shared by all instances (calls never overlap).
struct Pools {
    std::unique_ptr<Vertex[]> clipVertices{new Vertex[kMaxClipVertices]};
    int clipVertexCount = 0;
    std::unique_ptr<Polygon[]> polygons{new Polygon[kMaxSortedFaces]};
    int polygonCount = 0;
    std::unique_ptr<SortedFace[]> faces{new SortedFace[kMaxSortedFaces]};
    int faceCount = 0;
};

Pools& FramePools() {
    static Pools pools;
    return pools;
}

View MakeView(const Camera& cam, int width, int height) {
    View view{};
    const Vec3 p{cam.position[0], cam.position[1], cam.position[2]};
    Vec3 f = Normalise({cam.target[0] - p.x, cam.target[1] - p.y, cam.target[2] - p.z});
    if (!(f.x * f.x + f.y * f.y + f.z * f.z > 0.5f)) f = {0, 1, 0};  // no direction: look along +y
    // A vertical view has no horizontal side of its own; x then points right.
    Vec3 s = f.x == 0.0f && f.y == 0.0f ? Vec3{1, 0, 0} : Normalise({f.y, -f.x, 0});
    const Vec3 u = Normalise({s.y * f.z - s.z * f.y, s.z * f.x - s.x * f.z, s.x * f.y - s.y * f.x});
    const float a[3][3] = {{s.x, f.x, u.x}, {s.y, f.y, u.y}, {s.z, f.z, u.z}};
    // Reduced to one turn first, so that no roll gives an exact identity.
    float degrees = std::fmod(360.0f - cam.roll, 360.0f);
    if (degrees != degrees) degrees = 0;
    const float theta = degrees * kPi / 180.0f;
    const float ct = std::cos(theta), st = std::sin(theta);
    const float r[3][3] = {{ct, 0, -st}, {0, 1, 0}, {st, 0, ct}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            view.c[i][j] = a[i][0] * r[0][j] + a[i][1] * r[1][j] + a[i][2] * r[2][j];
    view.position = p;
    float fov = cam.fov;
    if (!(fov >= 1.0f)) fov = 1.0f;
    if (fov > 179.0f) fov = 179.0f;
    view.halfW = static_cast<float>(width) / 2;
    view.halfH = static_cast<float>(height) / 2;
    view.focal = view.halfW / std::tan(fov * kPi / 360.0f);
    const float t = std::tan(fov / 2 * kPi / 180.0f);
    const float ratio = static_cast<float>(height) / static_cast<float>(width);
    view.planes[0] = {{0, -1, 0}, -1.0f};
    view.planes[1] = {{1, -t, 0}, 0.001f};
    view.planes[2] = {{-1, -t, 0}, -0.001f};
    view.planes[3] = {{0, -t * ratio, 1}, 0.001f};
    view.planes[4] = {{0, -t * ratio, -1}, 0.001f};
    return view;
}

Vec3 ToCamera(const View& view, const float* w) {
    const float d[3] = {w[0] - view.position.x, w[1] - view.position.y, w[2] - view.position.z};
    return RowTimes(d, view.c);
}

float PlaneDistance(const Plane& p, const float* c) {
    return p.n.x * c[0] + p.n.y * c[1] + p.n.z * c[2];
}

int32_t Outcode(const View& view, const float* c) {
    int32_t code = 0;
    for (int j = 0; j < 5; ++j)
        if (PlaneDistance(view.planes[j], c) > view.planes[j].d) code |= 1 << j;
    return code;
}

void Project(const View& view, Vertex& v) {
    float d = v.cam[1];
    if (d == 0.0f) d = 0.1f;
    v.sx = ToInt(view.halfW + view.focal * v.cam[0] / d);
    v.sy = ToInt(view.halfH - view.focal * v.cam[2] / d);
    v.rz = 1.0f / d;
    v.uz = v.u * v.rz;
    v.vz = v.v * v.rz;
}

// Clips a face against the planes of its clip state; false when nothing
// (or too little to draw) is left or the pools are full.
bool ClipFace(const View& view, Mesh& mesh, Face& face, Pools& pools) {
    if (pools.polygonCount >= kMaxSortedFaces) return false;
    Vertex* in[kMaxPolygonVertices];
    Vertex* out[kMaxPolygonVertices];
    int count = 3;
    in[0] = &mesh.vertices[face.a];
    in[1] = &mesh.vertices[face.b];
    in[2] = &mesh.vertices[face.c];
    for (int j = 0; j < 5; ++j) {
        if (!(face.clip & 1 << j)) continue;
        const Plane& plane = view.planes[j];
        int n = 0;
        for (int i = 0; i < count; ++i) {
            Vertex* from = in[i];
            Vertex* to = in[(i + 1) % count];
            const bool fromInside = !(from->outcode & 1 << j);
            const bool toInside = !(to->outcode & 1 << j);
            if (fromInside && n < kMaxPolygonVertices) out[n++] = from;
            if (fromInside == toInside) continue;
            if (pools.clipVertexCount >= kMaxClipVertices || n >= kMaxPolygonVertices) return false;
            Vertex& v = pools.clipVertices[pools.clipVertexCount++];
            v = Vertex{};
            const float df = PlaneDistance(plane, from->cam);
            const float dt = PlaneDistance(plane, to->cam);
            const float t = dt != df ? (plane.d - df) / (dt - df) : 0.0f;
            for (int k = 0; k < 3; ++k) v.cam[k] = from->cam[k] + t * (to->cam[k] - from->cam[k]);
            v.u = from->u + t * (to->u - from->u);
            v.v = from->v + t * (to->v - from->v);
            v.outcode = Outcode(view, v.cam) & ~((2 << j) - 1);
            out[n++] = &v;
        }
        if (n < 3) return false;
        std::copy(out, out + n, in);
        count = n;
    }
    Polygon& polygon = pools.polygons[pools.polygonCount];
    polygon.count = count;
    std::copy(in, in + count, polygon.v);
    face.polygon = pools.polygonCount++;
    return true;
}

uint32_t Shade(uint32_t color, float w) {
    const uint32_t r = static_cast<uint32_t>(static_cast<float>(color >> 16 & 0xFF) * w);
    const uint32_t g = static_cast<uint32_t>(static_cast<float>(color >> 8 & 0xFF) * w);
    const uint32_t b = static_cast<uint32_t>(static_cast<float>(color & 0xFF) * w);
    return r << 16 | g << 8 | b;
}

void PrepareMesh(const Scene& scene, Mesh& mesh, const View& view, Pools& pools) {
    float turn[3][3], rot[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) turn[i][j] = mesh.matrix[i][j], rot[i][j] = mesh.rotation[i][j];
    const Vec3 tp = RowTimes(mesh.pivot, turn);
    mesh.turnedPivot[0] = tp.x, mesh.turnedPivot[1] = tp.y, mesh.turnedPivot[2] = tp.z;
    bool reflect = false;
    if (!mesh.faces.empty() && mesh.faces[0].material >= 0)
        reflect = scene.materials[mesh.faces[0].material].reflectionMap != 0;
    for (Vertex& v : mesh.vertices) {
        const float local[3] = {v.file[0] - mesh.origin[0] - tp.x,
                                v.file[1] - mesh.origin[1] - tp.y,
                                v.file[2] - mesh.origin[2] - tp.z};
        const Vec3 r = RowTimes(local, rot);
        v.world[0] = r.x + mesh.position[0], v.world[1] = r.y + mesh.position[1],
        v.world[2] = r.z + mesh.position[2];
        const Vec3 c = ToCamera(view, v.world);
        v.cam[0] = c.x, v.cam[1] = c.y, v.cam[2] = c.z;
        if (reflect) {
            const float uv[3] = {v.fileU, 0, v.fileV};
            const Vec3 turned = RowTimes(uv, rot);
            const float t[3] = {turned.x, turned.y, turned.z};
            const Vec3 e = RowTimes(t, view.c);
            v.u = e.x, v.v = e.z;
        } else {
            v.u = v.fileU, v.v = v.fileV;
        }
        v.outcode = Outcode(view, v.cam);
    }
    for (Face& f : mesh.faces) {
        const int32_t ca = mesh.vertices[f.a].outcode, cb = mesh.vertices[f.b].outcode,
                      cc = mesh.vertices[f.c].outcode;
        f.polygon = -1;
        if ((ca | cb | cc) == 0) {
            f.clip = 0;
        } else if (ca & cb & cc) {
            f.clip = -1;
        } else {
            f.clip = ca | cb | cc;
            if (!ClipFace(view, mesh, f, pools)) f.clip = -1;
        }
        const Vec3 n = Normalise(RowTimes(f.normal, view.c));
        f.camNormal[0] = n.x, f.camNormal[1] = n.y, f.camNormal[2] = n.z;
        float w = std::fabs(n.y);
        if (!(w >= 0.5f)) w = 0.5f;
        if (w > 1.0f) w = 1.0f;
        const uint32_t diffuse = f.material >= 0 ? scene.materials[f.material].diffuse : 0xFFFFFF;
        f.color = Shade(diffuse, w);
    }
    for (Vertex& v : mesh.vertices) Project(view, v);
}

// Sorts nearest first: ascending key; NaN keys go last.
void SortFaces(SortedFace* faces, int count) {
    for (int i = 0; i < count; ++i)
        if (faces[i].key != faces[i].key) faces[i].key = INFINITY;
    std::stable_sort(faces, faces + count,
                     [](const SortedFace& a, const SortedFace& b) { return a.key < b.key; });
}

class Rasteriser {
public:
    Rasteriser(RasterContext& context, uint32_t* pixels) : ctx_(context), pixels_(pixels) {}

    void Fill(const Face& face, const Mesh& mesh, const Scene& scene, const Pools& pools) {
        color_ = face.color;
        texture_ = face.material >= 0 ? scene.materials[face.material].texture.get() : nullptr;
        const Vertex* corners[kMaxPolygonVertices];
        int count;
        if (face.clip != 0 && face.polygon >= 0) {
            const Polygon& p = pools.polygons[face.polygon];
            count = p.count;
            std::copy(p.v, p.v + count, corners);
        } else {
            count = 3;
            corners[0] = &mesh.vertices[face.a];
            corners[1] = &mesh.vertices[face.b];
            corners[2] = &mesh.vertices[face.c];
        }
        int firstRow = ctx_.height, lastRow = -1;
        for (int e = 0; e < count; ++e)
            Edge(*corners[e], *corners[(e + 1) % count], firstRow, lastRow);
        // A row crossed an odd number of times must not leak into the next face.
        for (int row = firstRow; row <= lastRow; ++row) ctx_.edges[row].used = 0;
    }

private:
    void Edge(const Vertex& a, const Vertex& b, int& firstRow, int& lastRow) {
        const Vertex& top = a.sy <= b.sy ? a : b;
        const Vertex& bottom = a.sy <= b.sy ? b : a;
        const int64_t y0 = top.sy, y1 = bottom.sy;
        if (y0 == y1) return;
        const float dy = static_cast<float>(y1 - y0);
        const float dx = static_cast<float>(bottom.sx - top.sx) / dy;
        const float drz = (bottom.rz - top.rz) / dy;
        const float duz = (bottom.uz - top.uz) / dy;
        const float dvz = (bottom.vz - top.vz) / dy;
        const int64_t from = std::max<int64_t>(y0, 0), to = std::min<int64_t>(y1, ctx_.height);
        for (int64_t row = from; row < to; ++row) {
            const float t = static_cast<float>(row - y0);
            EdgeEntry here{static_cast<float>(top.sx) + t * dx,
                           top.uz + t * duz,
                           top.vz + t * dvz,
                           top.rz + t * drz,
                           1,
                           {}};
            EdgeEntry& entry = ctx_.edges[row];
            firstRow = std::min(firstRow, static_cast<int>(row));
            lastRow = std::max(lastRow, static_cast<int>(row));
            if (!entry.used) {
                entry = here;
            } else {
                Span(static_cast<int>(row), entry, here);
                entry.used = 0;
            }
        }
    }

    uint32_t TexelAddress(float uz, float vz, float rz) const {
        if (rz == 0.0f) return 0;
        return TexelCoordinate(vz * 255.0f / rz) << 8 | TexelCoordinate(uz * 255.0f / rz);
    }

    void Span(int row, const EdgeEntry& a, const EdgeEntry& b) {
        const EdgeEntry& l = a.x <= b.x ? a : b;
        const EdgeEntry& r = a.x <= b.x ? b : a;
        const int32_t xs = ToInt(std::floor(l.x + 0.5f)), xe = ToInt(std::floor(r.x + 0.5f));
        if (xe <= xs) return;
        const float width = r.x - l.x;
        const float drz = width > 0 ? (r.rz - l.rz) / width : 0;
        const float duz = width > 0 ? (r.uz - l.uz) / width : 0;
        const float dvz = width > 0 ? (r.vz - l.vz) / width : 0;
        const int32_t from = std::max(xs, 0), to = std::min(xe, ctx_.width);
        const float skip = static_cast<float>(from - xs);
        float rz = l.rz + skip * drz, uz = l.uz + skip * duz, vz = l.vz + skip * dvz;
        float* depth = ctx_.depth.data() + static_cast<size_t>(row) * ctx_.width;
        uint32_t* out = pixels_ + static_cast<size_t>(row) * ctx_.width;
        const float sign = ctx_.sign;
        if (!texture_) {
            for (int32_t x = from; x < to; ++x, rz += drz) {
                const float value = sign * rz;
                if (sign > 0 ? value > depth[x] : value < depth[x]) {
                    depth[x] = value;
                    out[x] = color_;
                }
            }
            return;
        }
        uint32_t address = TexelAddress(uz, vz, rz);
        for (int32_t x = from; x < to; ++x, rz += drz, uz += duz, vz += dvz) {
            const float value = sign * rz;
            if (sign > 0 ? value >= depth[x] : value < depth[x]) {
                depth[x] = value;
                out[x] = texture_[address];
                address = TexelAddress(uz, vz, rz);
            }
        }
    }

    RasterContext& ctx_;
    uint32_t* pixels_;
    uint32_t color_ = 0;
    const uint32_t* texture_ = nullptr;
};

uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

uint32_t AddSaturated(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = (a >> shift & 0xFF) + (b >> shift & 0xFF);
        out |= std::min<uint32_t>(sum, 255) << shift;
    }
    return out;
}

void DrawGlow(const Light& light, RasterContext& ctx, uint32_t* pixels) {
    const float sizeValue =
        static_cast<float>(ctx.width) * static_cast<float>(ctx.height) * 0.5f * light.rz;
    const int64_t size = ToInt(sizeValue);
    if (size <= 0) return;
    const uint32_t* glow = GlowImage();
    const int64_t step = 65535 / size;
    const int64_t left = int64_t{light.sx} - size / 2, top = int64_t{light.sy} - size / 2;
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + size, ctx.width);
    const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + size, ctx.height);
    const uint32_t limit = FloatBits(ctx.sign * light.rz);
    for (int64_t y = y0; y < y1; ++y) {
        const int64_t gy = ((y - top) * step) >> 8;
        const uint32_t* glowRow = glow + std::min<int64_t>(gy, 255) * 256;
        const size_t rowStart = static_cast<size_t>(y) * ctx.width;
        for (int64_t x = x0; x < x1; ++x) {
            if (FloatBits(ctx.depth[rowStart + x]) > limit) continue;
            const int64_t gx = ((x - left) * step) >> 8;
            pixels[rowStart + x] =
                AddSaturated(pixels[rowStart + x], glowRow[std::min<int64_t>(gx, 255)]);
        }
    }
}

}  // namespace

const uint32_t* GlowImage() {
    static const std::unique_ptr<uint32_t[]> image = [] {
        std::unique_ptr<uint32_t[]> p(new uint32_t[256 * 256]);
        for (int i = 0; i < 256; ++i) {
            for (int j = 0; j < 256; ++j) {
                const float r =
                    std::sqrt(static_cast<float>((j - 128) * (j - 128) + (i - 128) * (i - 128)));
                const float core = r <= 20 ? 255.0f * (1 - r / 20) : 0.0f;
                const float halo = r <= 126 ? 0.1f * (1 - r / 126) : 0.0f;
                const uint32_t red = std::min(255u, static_cast<uint32_t>(core + 255 * halo));
                const uint32_t green = std::min(255u, static_cast<uint32_t>(core + 239 * halo));
                const uint32_t blue = std::min(255u, static_cast<uint32_t>(core));
                p[i * 256 + j] = red << 16 | green << 8 | blue;
            }
        }
        return p;
    }();
    return image.get();
}

void RenderScene(Scene& scene, RasterContext& ctx, uint32_t* pixels, int width, int height,
                 float frame, bool clearDepth) {
    AnimateScene(scene, frame);
    if (scene.cameraCount == 0 || width <= 0 || height <= 0 || !pixels) return;
    const View view = MakeView(scene.cameras[0], width, height);
    for (int i = 0; i < scene.lightCount; ++i) {
        Light& light = scene.lights[i];
        const Vec3 c = ToCamera(view, light.position);
        light.cam[0] = c.x, light.cam[1] = c.y, light.cam[2] = c.z;
        light.hidden = !(c.y >= 1.0f);
        if (light.hidden) continue;
        light.sx = ToInt(view.halfW + view.focal * c.x / c.y);
        light.sy = ToInt(view.halfH - view.focal * c.z / c.y);
        light.rz = 1.0f / c.y;
    }
    Pools& pools = FramePools();
    pools.clipVertexCount = pools.polygonCount = pools.faceCount = 0;
    for (int m = 0; m < scene.meshCount; ++m) PrepareMesh(scene, scene.meshes[m], view, pools);
    for (int i = 0; i < pools.clipVertexCount; ++i) Project(view, pools.clipVertices[i]);

    GlowImage();
    if (ctx.width != width || ctx.height != height) {
        ctx.depth.clear();
        ctx.depth.shrink_to_fit();
        ctx.edges.clear();
        ctx.edges.shrink_to_fit();
    }
    ctx.width = width;
    ctx.height = height;
    ctx.sign = -ctx.sign;
    if (ctx.depth.empty()) {
        ctx.depth.assign(static_cast<size_t>(width) * height, 0.0f);
        ctx.sign = 1.0f;
    }
    if (ctx.edges.empty()) ctx.edges.resize(height);
    for (EdgeEntry& e : ctx.edges) e.used = 0;

    for (int m = 0; m < scene.meshCount; ++m) {
        Mesh& mesh = scene.meshes[m];
        for (Face& f : mesh.faces) {
            if (f.clip == -1 || pools.faceCount >= kMaxSortedFaces) continue;
            const float key =
                -(mesh.vertices[f.a].rz + mesh.vertices[f.b].rz + mesh.vertices[f.c].rz);
            pools.faces[pools.faceCount++] = {key, &f, &mesh};
        }
    }
    if (pools.faceCount == 0) return;
    SortFaces(pools.faces.get(), pools.faceCount);
    Rasteriser rasteriser(ctx, pixels);
    for (int i = 0; i < pools.faceCount; ++i)
        rasteriser.Fill(*pools.faces[i].face, *pools.faces[i].mesh, scene, pools);
    for (int i = 0; i < scene.lightCount; ++i)
        if (!scene.lights[i].hidden) DrawGlow(scene.lights[i], ctx, pixels);
    if (clearDepth) std::fill(ctx.depth.begin(), ctx.depth.end(), 0.0f);
}

}  // namespace scene
