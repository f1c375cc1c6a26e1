// The lookout's shots: four at dusk (4 bars each), four at night (2 bars
// each). Moves start and land on bar lines; curved paths are sampled at bar
// or half-bar keys.
#include <cmath>

#include "tools/production/scene_sets.h"
#include "tools/production/scene_shapes.h"

using namespace shapes;

namespace {

constexpr uint32_t kDuskFrames = 4 * kBarFrames;
constexpr uint32_t kNightFrames = 2 * kBarFrames;

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// A point at angle `degrees` round the tower's axis.
sw::Vec3 Round(float degrees, float radius, float z) {
    const float a = degrees * kPi / 180;
    return {radius * std::cos(a), radius * std::sin(a), z};
}

// Dusk lanterns bob by `lift` over two bars, each on its own phase.
void Bob(LookoutSet* set, float lift) {
    for (size_t k = 0; k < set->lanterns.size(); ++k) {
        const sw::Vec3 at = set->lanterns[k];
        sw::Mesh& mesh = set->scene.meshes[set->scene.meshes.size() - set->lanterns.size() + k];
        mesh.origin = at;
        std::vector<sw::Key> keys;
        for (uint32_t bar = 0; bar <= 4; ++bar) {
            const bool up = (bar + k) % 2 == 0;
            keys.push_back(At(bar * kBarFrames, at[0], at[1], at[2] + (up ? lift : -lift)));
        }
        set->scene.nodes.push_back(
            sw::Node{0xB002, mesh.name, false, {}, {sw::Track{0xB020, keys}}});
    }
}

// Night lanterns rise steadily and drift with the wind; `shot` (0..3)
// continues the rise of the shots before it, over `frames` frames.
void Release(LookoutSet* set, int shot, uint32_t frames = kNightFrames) {
    for (size_t k = 0; k < set->lanterns.size(); ++k) {
        const sw::Vec3 at = set->lanterns[k];
        sw::Mesh& mesh = set->scene.meshes[set->scene.meshes.size() - set->lanterns.size() + k];
        mesh.origin = at;
        const float rate = 0.55f + 0.03f * static_cast<float>((k * 7) % 6);
        auto where = [&](uint32_t frame) {
            const float t = static_cast<float>(static_cast<uint32_t>(shot) * kNightFrames + frame);
            return sw::Vec3{at[0] + 0.12f * t, at[1] + 0.05f * t, at[2] + rate * t};
        };
        // Two keys without tension: a straight line at constant speed.
        set->scene.nodes.push_back(
            sw::Node{0xB002,
                     mesh.name,
                     false,
                     {},
                     {sw::Track{0xB020, {At(0, where(0)), At(frames, where(frames))}}}});
    }
}

SceneFile Dusk(const std::string& data, const std::string& name, const CameraMove& move) {
    LookoutSet set = Lookout(data, Hour::kDusk, true);
    set.scene.lastFrame = kDuskFrames + 1;
    Bob(&set, 2.5f);
    AddCamera(&set.scene, move);
    return {name, set.scene};
}

SceneFile Night(const std::string& data, const std::string& name, int shot, const CameraMove& move,
                uint32_t frames = kNightFrames) {
    LookoutSet set = Lookout(data, Hour::kNight);
    set.scene.lastFrame = frames + 1;
    Release(&set, shot, frames);
    AddCamera(&set.scene, move);
    return {name, set.scene};
}

}  // namespace

std::vector<SceneFile> LookoutShots(const std::string& data) {
    const float base = Lookout(data, Hour::kDusk).base;
    const float end = static_cast<float>(kDuskFrames);
    std::vector<SceneFile> shots;

    // The rise: from low over the water by the shore, a dolly towards the
    // hill craning up, so the tower climbs into the sky; calm at both ends.
    CameraMove rise;
    rise.position = Sampled(
        0, kDuskFrames, kBarFrames,
        [&](float f) {
            const float t = Smooth(f / end);
            return Round(Lerp(226, 212, t), Lerp(310, 215, t), Lerp(4, 64, t));
        },
        true, true);
    rise.target = Sampled(
        0, kDuskFrames, kBarFrames,
        [&](float f) {
            return sw::Vec3{0, 0, base + Lerp(40, 118, Smooth(f / end))};
        },
        true, true);
    rise.fov = {Value(0, 62, 1), Value(kDuskFrames, 50, 1)};
    shots.push_back(Dusk(data, "lookout_rise.3ds", rise));

    // The orbit: half way round the tower at deck height, held on the deck.
    CameraMove orbit;
    orbit.position = Sampled(
        0, kDuskFrames, kBarFrames,
        [&](float f) { return Round(Lerp(250, 70, f / end), 185, base + 124); }, false, false);
    orbit.target = {At(0, 0, 0, base + 118), At(kDuskFrames, 0, 0, base + 118)};
    orbit.fov = {Value(0, 48), Value(kDuskFrames, 48)};
    orbit.roll = {Value(0, -4), Value(kDuskFrames, -4)};
    shots.push_back(Dusk(data, "lookout_orbit.3ds", orbit));

    // The lanterns: a glide round the tower between its wall and the
    // lanterns, looking ahead along the wall, so the lanterns sweep past.
    CameraMove glide;
    auto glideAngle = [&](float f) { return Lerp(-100, 130, f / end); };
    auto glideHeight = [&](float f) { return base + Lerp(50, 104, f / end); };
    glide.position = Sampled(
        0, kDuskFrames, kBarFrames,
        [&](float f) { return Round(glideAngle(f), 54, glideHeight(f)); }, false, false);
    glide.target = Sampled(
        0, kDuskFrames, kBarFrames,
        [&](float f) { return Round(glideAngle(f) + 50, 30, glideHeight(f) + 12); }, false, false);
    glide.fov = {Value(0, 66), Value(kDuskFrames, 66)};
    glide.roll = {Value(0, 8), Value(2 * kBarFrames, -4), Value(kDuskFrames, 8)};
    shots.push_back(Dusk(data, "lookout_lanterns.3ds", glide));

    // The wide: pulling back and up to a high view of the whole island,
    // slowing to stillness over the last bar.
    CameraMove wide;
    wide.position = Sampled(
        0, kDuskFrames, kBarFrames,
        [&](float f) {
            const float t = 1 - std::pow(1 - f / end, 2.0f);
            return Round(Lerp(-62, -25, t), Lerp(170, 600, t), base + Lerp(125, 470, t));
        },
        false, true);
    wide.target = Sampled(
        0, kDuskFrames, kBarFrames,
        [&](float f) {
            const float t = 1 - std::pow(1 - f / end, 2.0f);
            return sw::Vec3{0, 0, base + Lerp(110, 0, t)};
        },
        false, true);
    wide.fov = {Value(0, 55), Value(kDuskFrames, 48, 1)};
    shots.push_back(Dusk(data, "lookout_wide.3ds", wide));

    const float nightEnd = static_cast<float>(kNightFrames);
    const uint32_t half = kBarFrames / 2;
    // a: low by the tower's foot, sweeping sideways and looking up at the
    // beacon.
    CameraMove low;
    low.position = Sampled(
        0, kNightFrames, half,
        [&](float f) {
            const float t = f / nightEnd;
            return Round(Lerp(-25, 130, t), Lerp(56, 38, t), base + Lerp(6, 30, t));
        },
        false, false);
    low.target = {At(0, 0, 0, base + 128), At(kNightFrames, 0, 0, base + 128)};
    low.fov = {Value(0, 76), Value(kNightFrames, 52)};
    low.roll = {Value(0, 14), Value(kNightFrames, -14)};
    shots.push_back(Night(data, "lookout_night_a.3ds", 0, low));

    // b: a fast orbit at roof height, banking into the turn.
    CameraMove fast;
    fast.position = Sampled(
        0, kNightFrames, half,
        [&](float f) { return Round(Lerp(100, 340, f / nightEnd), 165, base + 150); }, false,
        false);
    fast.target = {At(0, 0, 0, base + 138), At(kNightFrames, 0, 0, base + 138)};
    fast.fov = {Value(0, 58), Value(kNightFrames, 58)};
    fast.roll = {Value(0, 18), Value(kNightFrames, 18)};
    shots.push_back(Night(data, "lookout_night_b.3ds", 1, fast));

    // c: high over the tower, spiralling down while looking almost straight
    // down on the roof and the rising lanterns.
    CameraMove spiral;
    spiral.position = Sampled(
        0, kNightFrames, half,
        [&](float f) {
            const float t = f / nightEnd;
            return Round(Lerp(30, 300, t), Lerp(110, 40, t), base + Lerp(470, 310, t));
        },
        false, false);
    spiral.target = {At(0, 0, 0, base + 100), At(kNightFrames, 0, 0, base + 130)};
    spiral.fov = {Value(0, 60), Value(kNightFrames, 60)};
    shots.push_back(Night(data, "lookout_night_c.3ds", 2, spiral));

    // d: a crane up from the shore to the deck, closing in on the beacon
    // and coming to rest on it.
    CameraMove crane;
    crane.position = Sampled(
        0, kNightFrames, kBarFrames,
        [&](float f) {
            const float t = Smooth(f / nightEnd);
            return Round(Lerp(150, 140, t), Lerp(185, 95, t), base + Lerp(-30, 132, t));
        },
        false, true);
    crane.target = {At(0, 0, 0, base + 60), At(kNightFrames, 0, 0, base + 128, 1)};
    crane.fov = {Value(0, 60), Value(kNightFrames, 38, 1)};
    shots.push_back(Night(data, "lookout_night_d.3ds", 3, crane));

    // The farewell, eight bars under the credits and the last chord: from
    // the beacon the camera drifts back and up until the island is small
    // under the released lanterns, coming to rest as the picture fades.
    const uint32_t farewellFrames = 8 * kBarFrames;
    const float farewellEnd = static_cast<float>(farewellFrames);
    CameraMove farewell;
    farewell.position = Sampled(
        0, farewellFrames, kBarFrames,
        [&](float f) {
            const float t = 1 - std::pow(1 - f / farewellEnd, 2.0f);
            return Round(Lerp(200, 160, t), Lerp(120, 900, t), base + Lerp(140, 420, t));
        },
        false, true);
    farewell.target = Sampled(
        0, farewellFrames, kBarFrames,
        [&](float f) {
            const float t = 1 - std::pow(1 - f / farewellEnd, 2.0f);
            return sw::Vec3{0, 0, base + Lerp(128, 150, t)};
        },
        false, true);
    farewell.fov = {Value(0, 44), Value(farewellFrames, 56, 1)};
    shots.push_back(Night(data, "lookout_farewell.3ds", 4, farewell, farewellFrames));
    return shots;
}
