// Poses a loaded scene at a frame and draws it with a depth-buffered
// scanline rasteriser, then adds glows at its lights.
#pragma once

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

// An instance's rasteriser state, kept between frames.
struct RasterContext {
    std::vector<float> depth;  // reciprocal depths times the sign of their frame
    std::vector<EdgeEntry> edges;
    int width = 0;
    int height = 0;
    float sign = 1.0f;
};

// Moves meshes and cameras to their pose at frame; outside the keyframe
// segment the scene keeps its pose.
void AnimateScene(Scene& scene, float frame);

// Poses the scene at frame and draws it into pixels (width x height,
// 0x00RRGGBB). Nothing is drawn without a camera or a visible face.
void RenderScene(Scene& scene, RasterContext& context, uint32_t* pixels, int width, int height,
                 float frame, bool clearDepth);

// The shared glow sprite, 256 x 256 pixels.
const uint32_t* GlowImage();

}  // namespace scene
