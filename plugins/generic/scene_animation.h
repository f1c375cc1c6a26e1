// Keyframe animation of a loaded scene: Hermite curves for positions, field
// of view and roll, spherical interpolation for rotations.
#pragma once

#include "plugins/generic/scene.h"

namespace scene {

// Moves meshes and cameras to their pose at frame; outside the keyframe
// segment (or when frame is not a number) the scene keeps its pose.
void AnimateScene(Scene& scene, float frame);

}  // namespace scene
