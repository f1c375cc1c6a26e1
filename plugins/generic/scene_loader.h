// Reads a 3ds scene file image into a scene record and prepares its
// textures and animation keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin_interface/plugin_interface.h"
#include "plugins/generic/scene.h"

namespace scene {

enum class LoadStatus {
    kComplete,   // the whole file was read and prepared
    kFull,       // a capacity ran out: what came before is kept, unprepared
    kDamaged,    // the file is cut short or inconsistent: what came before is kept
    kNotOpened,  // the file could not be opened or read: nothing was loaded
    kTooLarge,   // the file is larger than kMaxSceneFileBytes: nothing was loaded
};

struct LoadResult {
    LoadStatus status = LoadStatus::kComplete;
    std::string message;  // what was wrong, for every status but kComplete
};

// Scene files larger than this are refused rather than read.
constexpr size_t kMaxSceneFileBytes = size_t{64} << 20;

// Reads the scene file at path into a fresh scene as ReadScene does.
LoadResult LoadSceneFile(const char* path, Scene& scene, LoadImageProc loadImage);

// Fills a fresh scene from the bytes of a 3ds file. Textures are loaded
// through loadImage (none when it is null).
LoadResult ReadScene(const uint8_t* data, size_t size, Scene& scene, LoadImageProc loadImage);

// The tangents of a position, scale, field-of-view or roll track.
void ComputeTangents(Track& track);
// The absolute rotations of a rotation track's relative keys.
void ComputeRotations(Track& track);

}  // namespace scene
