// The production's 3D scene: a textured sphere turning over a floor, seen by
// a camera that swings around it, lit by two lights.
#pragma once

#include <string>

#include "tools/scene/scene_writer.h"

scene_writer::Scene ProductionScene(const std::string& texture);
