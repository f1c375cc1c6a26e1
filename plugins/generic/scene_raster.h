// The scanline rasteriser of the scene player: an instance's rasteriser
// context (depth buffer, edge table and the frame's face list), the filling
// of flat and perspective-textured polygons and the glows at the lights.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/generic/scene.h"

namespace scene {

// One row of the edge table: the first edge that crossed it.
struct EdgeEntry {
    float x, uz, vz, rz;
    int32_t used;
    int32_t spare[3];
};
static_assert(sizeof(EdgeEntry) == 32);

// A face in the frame's drawing order: ascending key, then scene order.
struct SortedFace {
    float key;      // -(1/d_a + 1/d_b + 1/d_c): nearest first
    uint32_t bits;  // the key as bits that order as the keys do (while sorting)
    Face* face;
    const Mesh* mesh;
};

// An instance's rasteriser state, kept between frames. The face list holds a
// place for every face of the scene it was fitted to, so that no frame
// allocates and none drops a face.
struct RasterContext {
    std::vector<float> depth;  // reciprocal depths times the sign of their frame
    std::vector<EdgeEntry> edges;
    int width = 0;
    int height = 0;
    float sign = 1.0f;
    std::vector<SortedFace> faces;
    std::vector<SortedFace> sortScratch;  // as long as faces
    size_t faceCount = 0;
};

// Every face of the scene.
size_t SceneFaceCount(const Scene& scene);

// Gives the face list a place for every face of the scene (once, at init).
void FitContextToScene(RasterContext& context, const Scene& scene);

// Starts a frame of width x height: fresh buffers for a new size, the depth
// sign flipped (or a cleared depth buffer with sign +1), every edge row
// empty and the face list empty.
void BeginFrame(RasterContext& context, int width, int height);

// Sorts the face list nearest first (ascending key; a key that is not a
// number counts as farthest; equal keys keep their scene order).
void SortFaces(RasterContext& context);

// Fills the polygon of count projected corners (the last joined to the
// first) with the face's flat colour, or its material's texture when it has
// one, where it passes the depth test.
void FillPolygon(RasterContext& context, uint32_t* pixels, const Scene& scene, const Face& face,
                 const Vertex* const* corners, int count);

// Adds the glow of a visible light where nothing nearer was drawn.
void DrawGlow(const RasterContext& context, uint32_t* pixels, const Light& light);

// The texel of a textured pixel: (ty << 8) | tx with tx = round(u/d x 255 /
// (1/d)) and ty likewise, rounded to even at halves, each taken to its low 8
// bits (0 for what is not a number). TexelAddressPlain is the plain form and
// the oracle of the faster one.
uint32_t TexelAddress(float uz, float vz, float rz);
uint32_t TexelAddressPlain(float uz, float vz, float rz);

// The glow sprite shared by every instance, 256 x 256 pixels.
const uint32_t* GlowImage();

}  // namespace scene
