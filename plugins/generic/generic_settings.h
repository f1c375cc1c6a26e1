// The stored settings of the 3ds player (5,396 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

struct GenericSettings {
    int32_t changed;
    int32_t reserved;
    char pictureFiles[20][256];  // texture maps of the loaded scene, filled by init
    char sceneFile[256];         // the 3ds file; empty: no scene
    int32_t clearDepth;          // 1: clear the depth buffer after every frame
    uint32_t scene;              // handle of the loaded scene
    uint32_t rasterContext;      // handle of the instance's rasteriser state
};
static_assert(sizeof(GenericSettings) == 5396);
static_assert(offsetof(GenericSettings, pictureFiles) == 8);
static_assert(offsetof(GenericSettings, sceneFile) == 5128);
static_assert(offsetof(GenericSettings, clearDepth) == 5384);
static_assert(offsetof(GenericSettings, scene) == 5388);
static_assert(offsetof(GenericSettings, rasterContext) == 5392);
