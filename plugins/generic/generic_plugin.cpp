// 3ds Player: plays a keyframed 3ds scene, rendered in software.
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "generic_settings.h"
#include "platform/surface/dc.h"
#include "platform/ui/message_box.h"
#include "plugins/common/handle_table.h"
#include "plugins/common/plugin_frame.h"
#include "plugins/generic/scene_loader.h"
#include "plugins/generic/scene_renderer.h"

// Twenty picture slots for the scene's textures, and the scene file itself
// as a single slot (referenced, not embedded).
const PluginDescription kPluginDescription = {
    "3ds Player",
    "Demo Effects",
    PLUGIN_KIND_EFFECT,
    sizeof(GenericSettings),
    20,
    0,
    "3DS Player",
    "3ds Player - Candlewheel 1999",
    MB_OK,
    0,
    1,
};

DEFINE_PLUGIN_ICON(0x208040);

namespace {

// A run-time object kept in one of the record's handle buffers.
template <typename T>
T* ObjectOf(const GenericSettings* s, uint32_t handle) {
    // A buffer whose size is not exactly sizeof(T) is never treated as a T, so a stale or foreign
    // handle yields null instead of a bad cast.
    if (BufferSize(s, handle) != sizeof(T)) return nullptr;
    return BufferAs<T>(s, handle);
}

// Allocates a host buffer of T's size and constructs a T in place. If allocation fails, *handle is
// reset to 0 and null is returned.
template <typename T>
T* CreateObject(const GenericSettings* s, uint32_t* handle) {
    *handle = AllocateBuffer(s, sizeof(T));
    void* memory = BufferOf(s, *handle);
    if (!memory) {
        *handle = 0;
        return nullptr;
    }
    return new (memory) T();
}

template <typename T>
void DestroyObject(const GenericSettings* s, uint32_t* handle) {
    // The destructor runs before the buffer is freed, because the vectors and texture arrays
    // inside Scene release their own memory only through ~T.
    if (T* object = ObjectOf<T>(s, *handle)) {
        object->~T();
        FreeBuffer(s, *handle);
    }
    *handle = 0;
}

// Called at the start of Init, on every failure path in Init, and from Done.
void FreeAll(GenericSettings* s) {
    DestroyObject<scene::Scene>(s, &s->scene);
    DestroyObject<scene::RasterContext>(s, &s->rasterContext);
}

// A notice of the scene player's, through the host's message box service.
void Notice(const std::string& text) {
    PluginMessageBox(text, "3DS Player", MB_OK);
}

// Clears all twenty slots, then copies the map file of each material with a texture or reflection
// map, in material order. Maps past the twentieth are not recorded, and snprintf truncates each
// name to the slot.
void RecordPictures(GenericSettings* s, const scene::Scene& scene) {
    for (auto& slot : s->pictureFiles) slot[0] = 0;
    int next = 0;
    for (int i = 0; i < scene.materialCount && next < 20; ++i) {
        const scene::Material& m = scene.materials[i];
        if (!m.textureMap && !m.reflectionMap) continue;
        std::snprintf(s->pictureFiles[next++], PLUGIN_FILE_SLOT_SIZE, "%s", m.mapFile);
    }
}

// Both handles are zeroed, so the first Init's FreeAll finds no objects.
void NewData(PluginSettings* settings) {
    GenericSettings* s = SettingsAs<GenericSettings>(settings);
    s->changed = 1;
    s->reserved = 1;
    for (auto& slot : s->pictureFiles) slot[0] = 0;
    s->sceneFile[0] = 0;
    s->clearDepth = 0;
    s->scene = 0;
    s->rasterContext = 0;
}

void Init(PluginSettings* settings, const RenderParams&) {
    GenericSettings* s = SettingsAs<GenericSettings>(settings);
    // Any previous scene and context are released first, so a repeated Init replaces them.
    FreeAll(s);
    char file[PLUGIN_FILE_SLOT_SIZE];
    CopySlot(file, s->sceneFile);
    // With no file name there is no scene, and Render then writes "3ds file not found".
    if (file[0] == 0) return;
    scene::Scene* scene = CreateObject<scene::Scene>(s, &s->scene);
    scene::RasterContext* context = CreateObject<scene::RasterContext>(s, &s->rasterContext);
    // If either allocation fails, both are released, so no half-built state remains.
    if (!scene || !context) {
        FreeAll(s);
        return;
    }
    scene::LoadResult result;
    try {
        result = scene::LoadSceneFile(file, *scene, HostLoadImage());
        // Room for every face of the scene, so that no frame allocates.
        scene::FitContextToScene(*context, *scene);
    } catch (const std::bad_alloc&) {
        FreeAll(s);
        Notice(std::string(file) + ": not enough memory for this 3ds scene");
        return;
    }
    // Status handling: kNotOpened frees silently; kTooLarge frees and notifies. kDamaged and kFull
    // keep the scene and notify, and whatever loaded is played.
    switch (result.status) {
        case scene::LoadStatus::kNotOpened:
            FreeAll(s);
            return;
        case scene::LoadStatus::kTooLarge:
            FreeAll(s);
            Notice(std::string("3ds file too large: ") + file);
            return;
        case scene::LoadStatus::kDamaged:
            Notice(std::string(file) + ": " + result.message);
            break;
        case scene::LoadStatus::kFull:
            Notice(std::string(file) + ": " + result.message +
                   " in the scene; what comes before is played");
            break;
        case scene::LoadStatus::kComplete:
            break;
    }
    // Reached only when a scene is kept.
    RecordPictures(s, *scene);
}

int32_t Render(PluginSettings* settings, const RenderParams& params) {
    GenericSettings* s = SettingsAs<GenericSettings>(settings);
    scene::Scene* scene = ObjectOf<scene::Scene>(s, s->scene);
    if (!scene) {
        TextOutA(reinterpret_cast<Dc*>(params.outputDc), 0, 0, "3ds file not found");
        return 0;
    }
    scene::RasterContext* context = ObjectOf<scene::RasterContext>(s, s->rasterContext);
    // Recreated when missing, but it may still be null.
    if (!context) context = CreateObject<scene::RasterContext>(s, &s->rasterContext);
    float frame = NAN;  // no length: the pose stays
    // Time is scaled onto frames 0 to lastFrame - 1. For example, time 500 of duration 1000 with
    // lastFrame 101 gives frame 50.
    if (params.duration != 0) {
        const double fraction =
            static_cast<double>(params.time) / static_cast<double>(params.duration);
        frame = static_cast<float>(fraction * (static_cast<double>(scene->lastFrame) - 1.0));
    }
    const Frame size = FrameOf(params);
    auto* pixels = reinterpret_cast<uint32_t*>(params.outputPixels);
    // Without a context or a usable frame, the pose is still advanced but nothing is drawn.
    if (!context || !size) {
        scene::AnimateScene(*scene, frame);
        return 1;
    }
    scene::RenderScene(*scene, *context, pixels, size.width, size.height, frame,
                       s->clearDepth == 1);
    return 1;
}

// Releases both objects from the host buffers.
void Done(PluginSettings* settings) {
    FreeAll(SettingsAs<GenericSettings>(settings));
}

}  // namespace

// Entry points in the host's order: new data, init, render, done.
const PluginCode kPluginCode = {NewData, Init, Render, Done};
