/*
 * Draws one frame. It poses the scene, builds the view from the first camera and moves lights and
 * meshes into it. It then lists every face not rejected by clipping, sorts the list nearest first
 * and fills each face, clipping again those that cross the frustum. Finally it adds the glows of
 * visible lights.
 */
#include "plugins/generic/scene_renderer.h"

#include <algorithm>

#include "scene_view.h"

namespace scene {

void RenderScene(Scene& scene, RasterContext& ctx, uint32_t* pixels, int width, int height,
                 float frame, bool clearDepth) {
    // Animation runs even when nothing can be drawn.
    AnimateScene(scene, frame);
    if (scene.cameraCount == 0 || width <= 0 || height <= 0 || !pixels) return;
    const View view = MakeView(scene.cameras[0], width, height);
    ViewLights(scene, view);
    for (int m = 0; m < scene.meshCount; ++m) ViewMesh(scene, scene.meshes[m], view);

    // Builds the shared glow sprite before any drawing.
    GlowImage();
    FitContextToScene(ctx, scene);
    BeginFrame(ctx, width, height);
    for (int m = 0; m < scene.meshCount; ++m) {
        Mesh& mesh = scene.meshes[m];
        for (Face& f : mesh.faces) {
            if (f.clip == -1) continue;
            // The reciprocal depths are summed and negated, so nearer faces get smaller keys and
            // sort first.
            const float key =
                -(mesh.vertices[f.a].rz + mesh.vertices[f.b].rz + mesh.vertices[f.c].rz);
            ctx.faces[ctx.faceCount++] = {key, 0, &f, &mesh};
        }
    }
    if (ctx.faceCount == 0) return;
    SortFaces(ctx);
    for (size_t i = 0; i < ctx.faceCount; ++i) {
        const Face& face = *ctx.faces[i].face;
        const Mesh& mesh = *ctx.faces[i].mesh;
        if (face.clip == 0) {
            const Vertex* corners[3] = {&mesh.vertices[face.a], &mesh.vertices[face.b],
                                        &mesh.vertices[face.c]};
            FillPolygon(ctx, pixels, scene, face, corners, 3);
        } else {
            // Clipped corners from ViewMesh are not kept, so they are made again here on the
            // stack.
            Vertex made[kMaxClipVertices];
            const Vertex* corners[kMaxPolygonVertices];
            const int count = ClipFace(view, mesh, face, made, corners);
            FillPolygon(ctx, pixels, scene, face, corners, count);
        }
    }
    for (int i = 0; i < scene.lightCount; ++i)
        if (!scene.lights[i].hidden) DrawGlow(ctx, pixels, scene.lights[i]);
    // Zeros lose to values of either sign, so the next frame's flip still works after this reset.
    if (clearDepth) std::fill(ctx.depth.begin(), ctx.depth.end(), 0.0f);
}

}  // namespace scene
