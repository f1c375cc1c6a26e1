// One frame of the scene player: the scene posed at a frame (animation),
// viewed through its first camera (view and clipping) and drawn into the
// frame (rasterising and glows).
#pragma once

#include <cstdint>

#include "plugins/generic/scene.h"
#include "plugins/generic/scene_animation.h"
#include "plugins/generic/scene_raster.h"

namespace scene {

// Poses the scene at frame and draws it into pixels (width x height,
// 0x00RRGGBB). Nothing is drawn without a camera or a visible face. A context
// not yet fitted to the scene is fitted first.
void RenderScene(Scene& scene, RasterContext& context, uint32_t* pixels, int width, int height,
                 float frame, bool clearDepth);

}  // namespace scene
