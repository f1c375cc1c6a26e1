// The 3ds reader on its own, followed by a few frames of the renderer on
// whatever it read.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "plugins/generic/scene_loader.h"
#include "plugins/generic/scene_renderer.h"

namespace {

// Texture names starting with 'x' fail; others load a pattern.
int32_t FakeLoadImage(uint32_t* dest, int32_t width, int32_t height, const char* file, int32_t) {
    if (file[0] == 'x') return LOAD_IMAGE_NOT_DECODED;
    for (int32_t i = 0; i < width * height; ++i) dest[i] = static_cast<uint32_t>(i * 2654435761u);
    return LOAD_IMAGE_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto scene = std::make_unique<scene::Scene>();
    scene::ReadScene(data, size, *scene, FakeLoadImage);
    scene::RasterContext context;
    std::vector<uint32_t> pixels(40 * 30, 0x102030);
    const uint32_t last = scene->lastFrame;
    for (const float frame :
         {0.0f, 0.5f, static_cast<float>(last) / 3, static_cast<float>(last) - 1, -3.0f})
        scene::RenderScene(*scene, context, pixels.data(), 40, 30, frame, frame < 0);
    return 0;
}
