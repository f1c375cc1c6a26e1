/*
 * Poses a loaded scene at a given frame from its keyframe nodes. AnimateScene walks the nodes,
 * finds the camera or mesh whose name matches each node, and evaluates that node's tracks.
 * Position, field-of-view and roll tracks go through TrackValue, a cubic Hermite blend of two
 * neighbouring keys that uses the in and out tangents stored on each key. Rotation tracks blend
 * the absolute quaternions stored on the surrounding key pair with Slerp, then turn the result
 * into the mesh's rotation matrix. Tangents and quaternions are only read here, so the keys must
 * already be prepared, as ReadScene does.
 */
#include "plugins/generic/scene_animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "float_math.h"

namespace scene {
namespace {

// The key pair k, k + 1 whose frames hold the whole frame number, or -1.
int KeyPair(const std::vector<Key>& keys, int64_t whole) {
    // Returns the first adjacent pair whose half-open range [frame k, frame k+1) holds whole. For
    // example, keys at 0, 10 and 20 with whole 10 give pair 1. Fewer than two keys, or no
    // bracketing pair, give -1.
    for (size_t k = 0; k + 1 < keys.size(); ++k)
        if (keys[k].frame <= whole && whole < keys[k + 1].frame) return static_cast<int>(k);
    return -1;
}

// The fraction of frame itself is used, not whole, so motion stays smooth between whole frames.
// For example, frames 10 and 20 at frame 12.5 give 0.25. Two keys on one frame give 0 instead of
// dividing by zero.
float PairPosition(const std::vector<Key>& keys, int k, float frame) {
    const float from = static_cast<float>(keys[k].frame);
    const float to = static_cast<float>(keys[k + 1].frame);
    return to > from ? (frame - from) / (to - from) : 0.0f;
}

// The value of a track at frame; false when no key applies.
bool TrackValue(const Track& track, float frame, float* out) {
    const std::vector<Key>& keys = track.keys;
    if (keys.empty()) return false;
    const int values = TrackValueCount(track.type);
    const int64_t whole = static_cast<int64_t>(std::floor(frame));
    // With a single key, or before the first key, the first key's value holds.
    if (keys.size() == 1 || whole < keys.front().frame) {
        std::copy(keys.front().value, keys.front().value + values, out);
        return true;
    }
    // At or after the last key, its value holds.
    if (whole >= keys.back().frame) {
        std::copy(keys.back().value, keys.back().value + values, out);
        return true;
    }
    const int k = KeyPair(keys, whole);
    // Reached only when no adjacent pair brackets whole, as with keys whose frames do not rise.
    if (k < 0) return false;
    const float s = PairPosition(keys, k, frame);
    const float s2 = s * s, s3 = s2 * s;
    // Hermite basis: h1 and h3 weight the two key values, h2 key a's outgoing tangent and h4 key
    // b's incoming tangent. At s = 0 this yields a's value and at s = 1 b's. At s = 0.5, h1 = h3 =
    // 0.5, h2 = 0.125 and h4 = -0.125.
    const float h1 = 2 * s3 - 3 * s2 + 1, h2 = s3 - 2 * s2 + s, h3 = -2 * s3 + 3 * s2, h4 = s3 - s2;
    const Key& a = keys[k];
    const Key& b = keys[k + 1];
    for (int c = 0; c < values; ++c)
        out[c] = h1 * a.value[c] + h2 * a.out[c] + h3 * b.value[c] + h4 * b.in[c];
    return true;
}

void Slerp(const float* q1, const float* q2, float s, float* out) {
    // The four-component dot product, which is the cosine of the angle between the two unit
    // quaternions.
    float c = q1[0] * q2[0] + q1[1] * q2[1] + q1[2] * q2[2] + q1[3] * q2[3];
    constexpr float kEpsilon = 1.0f / 8388608.0f;
    // Nearly equal rotations, or a NaN dot product (c == c is false only for NaN), blend linearly,
    // because sin(theta) would be near zero. kEpsilon is 2 to the power -23.
    if (1.0f - c < kEpsilon || !(c == c)) {
        for (int i = 0; i < 4; ++i) out[i] = (1 - s) * q1[i] + s * q2[i];
        return;
    }
    if (1.0f + c < kEpsilon) {
        // Opposite rotations: no arc is defined, so the pose switches halfway.
        const float* nearer = s < 0.5f ? q1 : q2;
        for (int i = 0; i < 4; ++i) out[i] = nearer[i];
        return;
    }
    // Keeps Acos in its domain. A value above 1 cannot reach this line, since it fails the 1 - c
    // test.
    c = std::max(c, -1.0f);
    const float theta = scene_math::Acos(c);
    const float sinTheta = scene_math::Sin(theta);
    // Weights sin((1 - s)θ)/sinθ and sin(sθ)/sinθ. For example, θ = 90° and s = 0.5 give about
    // 0.707 for each.
    const float wa = scene_math::Sin((1 - s) * theta) / sinTheta,
                wb = scene_math::Sin(s * theta) / sinTheta;
    for (int i = 0; i < 4; ++i) out[i] = wa * q1[i] + wb * q2[i];
}

void QuaternionToMatrix(const float* q, float m[4][4]) {
    // The quaternion is stored w first. Its rotation fills the upper 3×3; the translation row and
    // column are zeroed and m[3][3] is 1.
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    const float rows[3][3] = {
        {1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * w * z, 2 * x * z + 2 * w * y},
        {2 * x * y + 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * w * x},
        {2 * x * z - 2 * w * y, 2 * y * z + 2 * w * x, 1 - 2 * x * x - 2 * y * y},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r < 3 && c < 3 ? rows[r][c] : (r == 3 && c == 3 ? 1.0f : 0.0f);
}

// Searches only the first count entries; the first exact name match wins.
template <typename T, int N>
T* FindByName(T (&items)[N], int count, const char* name) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(items[i].name, name) == 0) return &items[i];
    return nullptr;
}

}  // namespace

void AnimateScene(Scene& scene, float frame) {
    // The comparisons are negated so that a NaN frame fails both and returns early.
    if (!(frame >= static_cast<float>(scene.firstFrame) &&
          frame <= static_cast<float>(scene.lastFrame)))
        return;
    const int64_t whole = static_cast<int64_t>(std::floor(frame));
    for (int n = 0; n < scene.nodeCount; ++n) {
        const Node& node = scene.nodes[n];
        // A camera node and its target node both resolve to the camera of that name. A position
        // track moves camera->position for the camera node and camera->target for the target node.
        if (node.type == kNodeCamera || node.type == kNodeTarget) {
            Camera* camera = FindByName(scene.cameras, scene.cameraCount, node.name);
            if (!camera) continue;
            for (int t = 0; t < node.trackCount; ++t) {
                const Track& track = node.tracks[t];
                float v[4];
                if (!TrackValue(track, frame, v)) continue;
                if (track.type == kTrackPosition)
                    std::copy(v, v + 3,
                              node.type == kNodeCamera ? camera->position : camera->target);
                else if (node.type == kNodeCamera && track.type == kTrackFov)
                    camera->fov = v[0];
                else if (node.type == kNodeCamera && track.type == kTrackRoll)
                    camera->roll = v[0];
            }
        } else if (node.type == kNodeObject) {
            Mesh* mesh = FindByName(scene.meshes, scene.meshCount, node.name);
            if (!mesh) continue;
            // The pivot is copied on every call, before the tracks are applied.
            std::copy(node.pivot, node.pivot + 3, mesh->pivot);
            for (int t = 0; t < node.trackCount; ++t) {
                const Track& track = node.tracks[t];
                if (track.type == kTrackPosition) {
                    // The result is not checked. When the track yields nothing, mesh->position
                    // keeps its current value.
                    TrackValue(track, frame, mesh->position);
                } else if (track.type == kTrackRotation && track.keys.size() >= 2) {
                    const int k = KeyPair(track.keys, whole);
                    if (k < 0) continue;
                    float q[4] = {1, 0, 0, 0};
                    Slerp(track.keys[k].quat, track.keys[k + 1].quat,
                          PairPosition(track.keys, k, frame), q);
                    QuaternionToMatrix(q, mesh->rotation);
                }
            }
        }
    }
}

}  // namespace scene
