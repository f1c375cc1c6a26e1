// The chunk identifiers of a 3ds file that the scene loader reads.
#pragma once

#include <cstdint>

namespace scene {

enum ChunkId : uint16_t {
    // Containers.
    kChunkMain = 0x4D4D,       // file root
    kChunkScene = 0x3D3D,      // scene data: materials and named objects
    kChunkKeyframes = 0xB000,  // keyframe data: segment and nodes

    // Colours, inside a material colour or a light.
    kChunkColourFloat = 0x0010,  // r, g, b floats 0 to 1
    kChunkColourBytes = 0x0011,  // r, g, b bytes

    // Named objects and what they hold.
    kChunkNamedObject = 0x4000,
    kChunkTriangleMesh = 0x4100,
    kChunkVertexList = 0x4110,
    kChunkFaceList = 0x4120,
    kChunkFaceMaterials = 0x4130,
    kChunkTextureCoordinates = 0x4140,
    kChunkMeshMatrix = 0x4160,
    kChunkLight = 0x4600,
    kChunkLightOff = 0x4620,
    kChunkLightInnerRange = 0x4659,
    kChunkLightOuterRange = 0x465A,
    kChunkLightMultiplier = 0x465B,
    kChunkCamera = 0x4700,

    // Materials.
    kChunkMaterial = 0xAFFF,
    kChunkMaterialName = 0xA000,
    kChunkAmbient = 0xA010,
    kChunkDiffuse = 0xA020,
    kChunkSpecular = 0xA030,
    kChunkTextureMap = 0xA200,
    kChunkReflectionMap = 0xA220,
    kChunkMapFile = 0xA300,
    kChunkMapVScale = 0xA354,
    kChunkMapUScale = 0xA356,
    kChunkMapUOffset = 0xA358,
    kChunkMapVOffset = 0xA35A,
    kChunkMapAngle = 0xA35C,

    // Keyframe nodes; a node's type is its chunk identifier.
    kNodeObject = 0xB002,
    kNodeCamera = 0xB003,
    kNodeTarget = 0xB004,
    kNodeLight = 0xB005,
    kChunkSegment = 0xB008,
    kChunkNodeHeader = 0xB010,
    kChunkPivot = 0xB013,
    kChunkNodeId = 0xB030,

    // Tracks of a node; a track's type is its chunk identifier.
    kTrackPosition = 0xB020,
    kTrackRotation = 0xB021,
    kTrackScale = 0xB022,
    kTrackFov = 0xB023,
    kTrackRoll = 0xB024,
};

}  // namespace scene
