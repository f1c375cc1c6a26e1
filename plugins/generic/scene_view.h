// The view of a posed scene through its first camera: meshes and lights to
// camera space, frustum outcodes, clipping and projection onto the frame.
#pragma once

#include <cstdint>

#include "plugins/generic/scene.h"

namespace scene {

// A clipped polygon keeps at most this many corners; clipping it against the
// five frustum planes makes at most this many new ones.
constexpr int kMaxPolygonVertices = 10;
constexpr int kMaxClipVertices = 5 * kMaxPolygonVertices;

struct Vec3 {
    float x, y, z;
};

struct Plane {
    Vec3 n;
    float d;  // a point c is outside when n . c > d
};

struct View {
    float c[3][3];  // world to camera: side, depth, height
    Vec3 position;
    float focal;
    float halfW, halfH;
    Plane planes[5];  // near, right, left, top, bottom
};

// Float to int, truncating; out-of-range values saturate and NaN gives 0.
inline int32_t ToInt(float v) {
    if (v != v) return 0;
    if (v >= 1.0e8f) return 100000000;
    if (v <= -1.0e8f) return -100000000;
    return static_cast<int32_t>(v);
}

// The view of camera on a width x height frame.
View MakeView(const Camera& camera, int width, int height);

// Camera coordinates, screen position and reciprocal depth of every light;
// lights nearer than depth 1 are hidden.
void ViewLights(Scene& scene, const View& view);

// Poses the mesh's vertices in world and camera space, gives every vertex its
// outcode and projection and every face its clip state and flat colour. A
// face that its clip leaves with fewer than three corners is rejected.
void ViewMesh(const Scene& scene, Mesh& mesh, const View& view);

// The corners of a face that crosses the frustum (clip state neither 0 nor
// -1), clipped against the planes of its clip state and projected; new
// corners are made in made. Returns the count of corners, below 3 when too
// little is left to draw.
int ClipFace(const View& view, const Mesh& mesh, const Face& face, Vertex (&made)[kMaxClipVertices],
             const Vertex* (&corners)[kMaxPolygonVertices]);

}  // namespace scene
