/*
 * Turns a posed scene into screen terms for the rasteriser. MakeView builds a world-to-camera
 * rotation (x side, y depth, z height), the focal length and five frustum planes. ViewLights and
 * ViewMesh then move lights and vertices into camera space and give each vertex an outcode naming
 * the planes it lies outside. ViewMesh also classes each face as inside, rejected or crossing,
 * shades it and projects every vertex. ClipFace cuts a crossing face against the planes in its
 * clip mask, making new vertices in a caller's array; it is called both to reject faces and again
 * at draw time.
 */
#include "scene_view.h"

#include <algorithm>
#include <cmath>

#include "float_math.h"

namespace scene {
namespace {

constexpr float kPi = 3.14159265358979f;

// Row vector times matrix: p's components weight the matrix rows.
Vec3 RowTimes(const float* p, const float m[3][3]) {
    return {p[0] * m[0][0] + p[1] * m[1][0] + p[2] * m[2][0],
            p[0] * m[0][1] + p[1] * m[1][1] + p[2] * m[2][1],
            p[0] * m[0][2] + p[1] * m[1][2] + p[2] * m[2][2]};
}

Vec3 Normalise(Vec3 v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero or NaN length returns v unchanged, which lets MakeView catch a missing direction.
    if (!(len > 0.0f)) return v;
    return {v.x / len, v.y / len, v.z / len};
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
    // A vertex at depth exactly 0 is projected as if at 0.1, avoiding a division by zero.
    if (d == 0.0f) d = 0.1f;
    v.sx = ToInt(view.halfW + view.focal * v.cam[0] / d);
    // Height grows upward but screen rows grow downward, hence the minus.
    v.sy = ToInt(view.halfH - view.focal * v.cam[2] / d);
    v.rz = 1.0f / d;
    // u/d and v/d, together with 1/d, interpolate linearly across the screen, which is what the
    // rasteriser's spans rely on.
    v.uz = v.u * v.rz;
    v.vz = v.v * v.rz;
}

uint32_t Shade(uint32_t color, float w) {
    // Each channel is scaled by w and truncated; ViewMesh keeps w within 0.5 to 1.
    const uint32_t r = static_cast<uint32_t>(static_cast<float>(color >> 16 & 0xFF) * w);
    const uint32_t g = static_cast<uint32_t>(static_cast<float>(color >> 8 & 0xFF) * w);
    const uint32_t b = static_cast<uint32_t>(static_cast<float>(color & 0xFF) * w);
    return r << 16 | g << 8 | b;
}

}  // namespace

View MakeView(const Camera& cam, int width, int height) {
    View view{};
    const Vec3 p{cam.position[0], cam.position[1], cam.position[2]};
    Vec3 f = Normalise({cam.target[0] - p.x, cam.target[1] - p.y, cam.target[2] - p.z});
    if (!(f.x * f.x + f.y * f.y + f.z * f.z > 0.5f)) f = {0, 1, 0};  // no direction: look along +y
    // A vertical view has no horizontal side of its own; x then points right.
    Vec3 s = f.x == 0.0f && f.y == 0.0f ? Vec3{1, 0, 0} : Normalise({f.y, -f.x, 0});
    // u = s x f completes the frame pointing up. For s = (1, 0, 0) and f = (0, 1, 0) it is (0, 0,
    // 1).
    const Vec3 u = Normalise({s.y * f.z - s.z * f.y, s.z * f.x - s.x * f.z, s.x * f.y - s.y * f.x});
    // The columns are s, f and u, so a row vector times a gives its side, depth and height
    // components.
    const float a[3][3] = {{s.x, f.x, u.x}, {s.y, f.y, u.y}, {s.z, f.z, u.z}};
    // Reduced to one turn first, so that no roll gives an exact identity.
    float degrees = std::fmod(360.0f - cam.roll, 360.0f);
    // A NaN roll means no roll.
    if (degrees != degrees) degrees = 0;
    const float theta = degrees * kPi / 180.0f;
    const float ct = scene_math::Cos(theta), st = scene_math::Sin(theta);
    // Rotates in the side-height plane and leaves depth alone.
    const float r[3][3] = {{ct, 0, -st}, {0, 1, 0}, {st, 0, ct}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            view.c[i][j] = a[i][0] * r[0][j] + a[i][1] * r[1][j] + a[i][2] * r[2][j];
    view.position = p;
    // The field of view is held to 1 to 179 degrees: beyond, the focal length
    // turns infinite or negative.
    float fov = cam.fov;
    if (!(fov >= 1.0f)) fov = 1.0f;
    if (fov > 179.0f) fov = 179.0f;
    view.halfW = static_cast<float>(width) / 2;
    view.halfH = static_cast<float>(height) / 2;
    // This puts the edge of the horizontal field at the frame's edge. For example, fov 90 on a
    // 640-wide frame gives tan 45° = 1 and focal 320.
    view.focal = view.halfW / scene_math::Tan(fov * kPi / 360.0f);
    const float t = scene_math::Tan(fov / 2 * kPi / 180.0f);
    const float ratio = static_cast<float>(height) / static_cast<float>(width);
    // Near plane: a point is outside when its depth is below 1 (-y > -1).
    view.planes[0] = {{0, -1, 0}, -1.0f};
    // Side planes: a point is outside about where |x| / y exceeds t, the tangent of half the
    // field, which matches the screen's left and right edges.
    view.planes[1] = {{1, -t, 0}, 0.001f};
    view.planes[2] = {{-1, -t, 0}, -0.001f};
    // The top and bottom planes use t * height / width, which equals halfH / focal, the vertical
    // edge of the frame.
    view.planes[3] = {{0, -t * ratio, 1}, 0.001f};
    view.planes[4] = {{0, -t * ratio, -1}, 0.001f};
    return view;
}

void ViewLights(Scene& scene, const View& view) {
    for (int i = 0; i < scene.lightCount; ++i) {
        Light& light = scene.lights[i];
        const Vec3 c = ToCamera(view, light.position);
        light.cam[0] = c.x, light.cam[1] = c.y, light.cam[2] = c.z;
        // !(c.y >= 1) also hides a light with NaN depth; the limit of 1 matches the near plane.
        light.hidden = !(c.y >= 1.0f);
        if (light.hidden) continue;
        light.sx = ToInt(view.halfW + view.focal * c.x / c.y);
        light.sy = ToInt(view.halfH - view.focal * c.z / c.y);
        light.rz = 1.0f / c.y;
    }
}

int ClipFace(const View& view, const Mesh& mesh, const Face& face, Vertex (&made)[kMaxClipVertices],
             const Vertex* (&corners)[kMaxPolygonVertices]) {
    const Vertex* out[kMaxPolygonVertices];
    int count = 3, madeCount = 0;
    corners[0] = &mesh.vertices[face.a];
    corners[1] = &mesh.vertices[face.b];
    corners[2] = &mesh.vertices[face.c];
    // Planes are cut in order 0 to 4, and only those in the face's clip mask. Each pass walks the
    // polygon's edges, keeping inside corners and adding one new corner where an edge crosses the
    // plane.
    for (int j = 0; j < 5; ++j) {
        if (!(face.clip & 1 << j)) continue;
        const Plane& plane = view.planes[j];
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const Vertex* from = corners[i];
            const Vertex* to = corners[(i + 1) % count];
            // Inside tests read stored outcode bits, not fresh distances, so made corners must
            // carry correct bits for the later planes.
            const bool fromInside = !(from->outcode & 1 << j);
            const bool toInside = !(to->outcode & 1 << j);
            if (fromInside && n < kMaxPolygonVertices) out[n++] = from;
            if (fromInside == toInside) continue;
            // With no room for another corner, the face is given up as empty.
            if (madeCount >= kMaxClipVertices || n >= kMaxPolygonVertices) return 0;
            Vertex& v = made[madeCount++];
            v = Vertex{};
            const float df = PlaneDistance(plane, from->cam);
            const float dt = PlaneDistance(plane, to->cam);
            // t is where the plane distance reaches d along the edge; equal distances give t = 0,
            // the from corner.
            const float t = dt != df ? (plane.d - df) / (dt - df) : 0.0f;
            for (int k = 0; k < 3; ++k) v.cam[k] = from->cam[k] + t * (to->cam[k] - from->cam[k]);
            v.u = from->u + t * (to->u - from->u);
            v.v = from->v + t * (to->v - from->v);
            // Bits for this plane and the earlier ones are cleared, since the new corner lies on
            // this plane and the earlier cuts already hold. For example, for j = 1 the mask ~3
            // keeps only planes 2 to 4.
            v.outcode = Outcode(view, v.cam) & ~((2 << j) - 1);
            out[n++] = &v;
        }
        if (n < 3) return 0;
        std::copy(out, out + n, corners);
        count = n;
    }
    // Only new corners are projected here; ViewMesh projects the mesh's own vertices.
    for (int i = 0; i < madeCount; ++i) Project(view, made[i]);
    return count;
}

void ViewMesh(const Scene& scene, Mesh& mesh, const View& view) {
    float turn[3][3], rot[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) turn[i][j] = mesh.matrix[i][j], rot[i][j] = mesh.rotation[i][j];
    // Vertices are moved by origin and the pivot taken through matrix, then rotated by rotation
    // and placed at position.
    const Vec3 tp = RowTimes(mesh.pivot, turn);
    mesh.turnedPivot[0] = tp.x, mesh.turnedPivot[1] = tp.y, mesh.turnedPivot[2] = tp.z;
    bool reflect = false;
    // Whether the mesh is reflective is decided by its first face's material alone.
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
            // Reflective meshes take u and v from the file coordinates, rotated with the mesh and
            // then into camera space, keeping the side and height components.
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
        // Faces with all corners inside are drawn as they are, and faces with all corners outside
        // one shared plane are rejected. Otherwise the union of planes to cut is stored, and a
        // trial clip rejects faces that vanish.
        if ((ca | cb | cc) == 0) {
            f.clip = 0;
        } else if (ca & cb & cc) {
            f.clip = -1;
        } else {
            f.clip = ca | cb | cc;
            Vertex made[kMaxClipVertices];
            const Vertex* corners[kMaxPolygonVertices];
            if (ClipFace(view, mesh, f, made, corners) < 3) f.clip = -1;
        }
        const Vec3 n = Normalise(RowTimes(f.normal, view.c));
        f.camNormal[0] = n.x, f.camNormal[1] = n.y, f.camNormal[2] = n.z;
        // The flat shade is how directly the normal points along depth, clamped to 0.5 to 1; NaN
        // gives 0.5.
        float w = std::fabs(n.y);
        if (!(w >= 0.5f)) w = 0.5f;
        if (w > 1.0f) w = 1.0f;
        // A face without a material is shaded from white.
        const uint32_t diffuse = f.material >= 0 ? scene.materials[f.material].diffuse : 0xFFFFFF;
        f.color = Shade(diffuse, w);
    }
    // Projection comes last; the trial clips above read only camera coordinates, texture
    // coordinates and outcodes.
    for (Vertex& v : mesh.vertices) Project(view, v);
}

}  // namespace scene
