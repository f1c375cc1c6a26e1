// The sets the production's shots are filmed on: the same geometry under
// different light, each shot adding its own camera and animation.
#pragma once

#include <string>
#include <vector>

#include "tools/production/production_scene.h"

enum class Hour { kDusk, kNight };

struct LookoutSet {
    scene_writer::Scene scene;
    float base = 0;  // height of the tower's foot
    // The free lanterns, in the order of their meshes "Lantern0"...
    std::vector<scene_writer::Vec3> lanterns;
};

// The island, the tower, pines and lanterns. At dusk: warm colours, the
// daylight textures, lights in every other lantern and the beacon. At
// night: cool dark colours, the moonlit textures, a warm beacon and four
// lamps at the deck; the free lanterns (more, larger) carry no light.
// `closeLanterns` adds, at dusk, six lanterns without lights closer to the
// tower, among which the camera glides.
LookoutSet Lookout(const std::string& data, Hour hour, bool closeLanterns = false);

// The tunnel of eight tori "Ring0".."Ring7" along y (200 apart from y = 0)
// over the panel floor, a light above every other ring. No animation.
scene_writer::Scene RingsSet(const std::string& data);
constexpr int kRingCount = 8;
constexpr float kRingSpacing = 200;

// The shots.
std::vector<SceneFile> LookoutShots(const std::string& data);
std::vector<SceneFile> RingsShots(const std::string& data);
