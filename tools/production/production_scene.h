// The production's 3D scenes. Frames run at 10 a beat: a bar is 40 frames.
#pragma once

#include <string>
#include <vector>

#include "tools/scene/scene_writer.h"

// The lookout: a stone tower on a hill over water, lanterns with glowing
// lights, trees, and a camera that circles and climbs for 16 bars.
// `data` prefixes the texture file names ("../data/").
scene_writer::Scene LookoutScene(const std::string& data);

// The rings: a tunnel of turning textured tori over a glowing floor, a light
// in every other ring, flown through for 8 bars.
scene_writer::Scene RingsScene(const std::string& data);

// A scene file of the data folder and its contents.
struct SceneFile {
    std::string name;
    scene_writer::Scene scene;
};

// Every scene of the production: the two above and the shots of the
// lookout and the rings.
std::vector<SceneFile> ProductionScenes(const std::string& data);
