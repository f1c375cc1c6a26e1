// The rings' two showings, 8 bars each: a rolling flight through the tunnel
// and, for the climax, an orbit round the outside ending in a dive into the
// tunnel's mouth.
#include <cmath>

#include "tools/production/scene_sets.h"
#include "tools/production/scene_shapes.h"

using namespace shapes;

namespace {

constexpr uint32_t kFrames = 8 * kBarFrames;

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Every ring turns about the tunnel's axis by a quarter turn every `step`
// frames, alternate rings the other way.
void Spin(sw::Scene* s, uint32_t step) {
    for (int k = 0; k < kRingCount; ++k) {
        const float direction = k % 2 ? -1.0f : 1.0f;
        sw::Track rotation{0xB021, {}};
        for (uint32_t f = 0; f <= kFrames; f += step) {
            sw::Key key;
            key.frame = f;
            key.value = {f == 0 ? 0.0f : kPi / 2, 0, direction, 0};
            rotation.keys.push_back(key);
        }
        const float y = kRingSpacing * static_cast<float>(k);
        s->nodes.push_back(sw::Node{0xB002,
                                    "Ring" + std::to_string(k),
                                    false,
                                    {},
                                    {sw::Track{0xB020, {At(0, 0, y, 0)}}, rotation}});
    }
}

}  // namespace

std::vector<SceneFile> RingsShots(const std::string& data) {
    std::vector<SceneFile> shots;
    const float end = static_cast<float>(kFrames);

    // The flight: down the tunnel's axis with a gentle weave, rolling one
    // way for two bars and back the next, each roll coming to rest on the
    // bar line; the rings turn a quarter every bar.
    sw::Scene flight = RingsSet(data);
    flight.lastFrame = kFrames + 1;
    Spin(&flight, kBarFrames);
    CameraMove fly;
    auto weave = [](float f, float amount) {
        return sw::Vec3{amount * std::sin(f * 0.04f), 0, amount * 0.6f * std::sin(f * 0.027f)};
    };
    fly.position = Sampled(
        0, kFrames, kBarFrames,
        [&](float f) {
            const sw::Vec3 w = weave(f, 22);
            return sw::Vec3{w[0], Lerp(-320, 1330, f / end), w[2]};
        },
        false, false);
    fly.target = Sampled(
        0, kFrames, kBarFrames,
        [&](float f) {
            const sw::Vec3 w = weave(f + 30, 10);
            return sw::Vec3{w[0], Lerp(-320, 1330, f / end) + 500, w[2]};
        },
        false, false);
    fly.fov = {Value(0, 74), Value(kFrames, 80)};
    fly.roll = {Value(0, 0, 1), Value(2 * kBarFrames, 90, 1), Value(4 * kBarFrames, -30, 1),
                Value(6 * kBarFrames, 120, 1), Value(8 * kBarFrames, 0, 1)};
    AddCamera(&flight, fly);
    shots.push_back({"rings_flight.3ds", flight});

    // The climax: the stack from outside, a climbing orbit round its
    // middle for six bars with the rings spinning a turn every bar, then a
    // swing round to the tunnel's mouth and a dive into it.
    sw::Scene climax = RingsSet(data);
    climax.lastFrame = kFrames + 1;
    Spin(&climax, kBarFrames / 4);
    const float middle = kRingSpacing * (kRingCount - 1) / 2;
    const uint32_t orbitEnd = 6 * kBarFrames;
    CameraMove dive;
    dive.position = Sampled(
        0, orbitEnd, kBarFrames / 2,
        [&](float f) {
            const float t = f / static_cast<float>(orbitEnd);
            const float a = Lerp(0, 1.2f * kPi, t);
            // Wider past the ends than at the sides, clear of the end lights.
            return sw::Vec3{650 * std::cos(a), middle + 1000 * std::sin(a), Lerp(-40, 520, t)};
        },
        false, false);
    // The swing to the mouth and the dive, keyed every half bar like the
    // orbit so the speed runs on without a jump.
    const uint32_t half = kBarFrames / 2;
    dive.position.insert(
        dive.position.end(),
        {At(orbitEnd + half, -420, -260, 360), At(orbitEnd + 2 * half, -200, -480, 180),
         At(orbitEnd + 3 * half, 0, -260, 20), At(kFrames, 0, 180, 0, 1)});
    dive.target = Sampled(
        0, orbitEnd, half,
        [&](float f) {
            return sw::Vec3{0, middle - 200 * Smooth(f / static_cast<float>(orbitEnd)), 0};
        },
        false, false);
    dive.target.insert(dive.target.end(),
                       {At(orbitEnd + half, 0, 250, 0), At(orbitEnd + 2 * half, 0, 60, 0),
                        At(orbitEnd + 3 * half, 0, 400, 0), At(kFrames, 0, 1100, 0, 1)});
    dive.fov = {Value(0, 56), Value(4 * kBarFrames, 58), Value(kFrames, 78)};
    AddCamera(&climax, dive);
    shots.push_back({"rings_climax.3ds", climax});
    return shots;
}
