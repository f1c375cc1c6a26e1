// The records of a loaded 3ds scene: meshes, cameras, materials, lights and
// the keyframe nodes that animate them. Fixed capacities; only the vertex,
// face, key and texture arrays are allocated separately.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/generic/scene_chunks.h"

namespace scene {

constexpr int kNameSize = 256;
constexpr int kMaxMeshes = 64;
constexpr int kMaxCameras = 8;
constexpr int kMaxMaterials = 32;
constexpr int kMaxLights = 32;
constexpr int kMaxNodes = 128;
constexpr int kMaxTracks = 32;
constexpr int kTextureSize = 256;

struct Vertex {
    float file[3];
    float world[3];
    float cam[3];  // side, depth, height
    int32_t sx, sy;
    float rz;  // reciprocal depth
    float spare[3];
    float fileU, fileV;  // v stored negated
    float u, v;
    float uz, vz;  // u and v times reciprocal depth
    int32_t outcode;
};

struct Face {
    int32_t a, b, c;  // vertex indices
    float normal[3];
    float camNormal[3];
    int32_t material;  // -1: none
    uint32_t color;
    int32_t clip;  // -1 rejected, 0 inside, else the vertices' outcodes
    int32_t spare;
};

struct Mesh {
    char name[kNameSize];
    std::vector<Face> faces;
    std::vector<Vertex> vertices;
    std::vector<float> uv;  // u, -v pairs of the file
    float pivot[3];
    float turnedPivot[3];
    float origin[3];
    float position[3];
    float rotation[4][4];
    float matrix[4][4];
};

struct Camera {
    char name[kNameSize];
    float position[3];
    float target[3];
    float roll;
    float lens;
    float fov;  // degrees
};

struct Material {
    char name[kNameSize];
    uint32_t ambient, diffuse, specular;
    std::unique_ptr<uint32_t[]> texture;  // 256 x 256 texels or none
    int32_t textureMap;
    int32_t reflectionMap;
    char mapFile[kNameSize];
    float uScale, vScale, uOffset, vOffset, angle;
};

struct Light {
    char name[kNameSize];
    float position[3];
    float cam[3];
    int32_t sx, sy;
    float rz;
    int32_t hidden;
    uint32_t color;
    float range[2];
    float multiplier;
    int32_t off;
};

struct Key {
    uint32_t frame;
    uint16_t splineFlags;
    float spline[16];  // tension, continuity, bias, ease to, ease from, ...
    float value[4];
    float in[4];
    float out[4];
    float quat[4];  // absolute rotation w, x, y, z (rotation tracks)
};

struct Track {
    uint16_t type;
    uint16_t flags;
    std::vector<Key> keys;
};

struct Node {
    uint16_t type;
    char name[kNameSize];
    uint16_t flags1, flags2;
    float pivot[3];
    int trackCount;
    Track tracks[kMaxTracks];
};

struct Scene {
    int meshCount = 0;
    Mesh meshes[kMaxMeshes]{};
    int cameraCount = 0;
    Camera cameras[kMaxCameras]{};
    int materialCount = 0;
    Material materials[kMaxMaterials]{};
    int lightCount = 0;
    Light lights[kMaxLights]{};
    uint32_t firstFrame = 0;
    uint32_t lastFrame = 0;
    int nodeCount = 0;
    Node nodes[kMaxNodes]{};
};

// Number of floats of a track's key value.
inline int TrackValueCount(uint16_t type) {
    switch (type) {
        case kTrackPosition:
        case kTrackScale:
            return 3;
        case kTrackRotation:
            return 4;
        default:
            return 1;
    }
}

}  // namespace scene
