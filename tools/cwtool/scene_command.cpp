// cwtool scene FILE.3ds: loads a 3ds scene as the scene player does (its
// textures through the player's picture loader) and describes it: meshes,
// materials, cameras, lights, keyframe nodes and segment, then one summary
// line.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "player/images/image_loader.h"
#include "plugins/generic/scene_loader.h"
#include "tools/cwtool/command.h"

namespace {

// Labels a keyframe node's type for the nodes listing; any type not listed prints as plain "node".
const char* NodeKind(uint16_t type) {
    switch (type) {
        case scene::kNodeObject:
            return "object";
        case scene::kNodeCamera:
            return "camera";
        case scene::kNodeTarget:
            return "camera target";
        case scene::kNodeLight:
            return "light";
        default:
            return "node";
    }
}

// Every track type other than the four named ones is labelled "roll".
const char* TrackKind(uint16_t type) {
    switch (type) {
        case scene::kTrackPosition:
            return "position";
        case scene::kTrackRotation:
            return "rotation";
        case scene::kTrackScale:
            return "scale";
        case scene::kTrackFov:
            return "field of view";
        default:
            return "roll";
    }
}

// Formats three floats with %g, so (1.5, 0, -2) prints without trailing zeros.
std::string Point(const float* p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", static_cast<double>(p[0]),
                  static_cast<double>(p[1]), static_cast<double>(p[2]));
    return text;
}

// The materials of a mesh's faces in the order of first use, or "none".
std::string MeshMaterials(const scene::Scene& s, const scene::Mesh& mesh) {
    // Collects distinct non-negative material indices in first-use order; a negative index marks a
    // face without material. ", none" is appended only when both kinds of face occur, and the
    // whole text is "none" when no face has a material or the mesh has no faces: face materials 2,
    // -1, 0, 2 give the names of materials 2 and 0, then "none".
    std::vector<int32_t> used;
    bool without = false;
    for (const scene::Face& f : mesh.faces) {
        if (f.material < 0) {
            without = true;
        } else if (std::find(used.begin(), used.end(), f.material) == used.end()) {
            used.push_back(f.material);
        }
    }
    std::string text;
    for (const int32_t m : used)
        text += (text.empty() ? "" : ", ") + std::string(s.materials[m].name);
    if (without && !used.empty()) text += ", none";
    return text.empty() ? "none" : text;
}

std::string Map(const scene::Material& m) {
    // An empty map file name means no map; a map whose texture did not load is reported without
    // saying whether it is a reflection or texture map.
    if (m.mapFile[0] == 0) return "no map";
    const char* kind = m.reflectionMap ? "reflection map" : "texture map";
    if (!m.texture) return std::string("map ") + m.mapFile + " (not loaded)";
    return std::string(kind) + " " + m.mapFile;
}

void Describe(const scene::Scene& s) {
    // Vertices and faces are totalled across all meshes for the closing summary line.
    size_t vertices = 0, faces = 0;
    std::printf("meshes:\n");
    for (int i = 0; i < s.meshCount; ++i) {
        const scene::Mesh& m = s.meshes[i];
        vertices += m.vertices.size();
        faces += m.faces.size();
        std::printf("  %s: %zu vertices, %zu faces, material %s\n", m.name, m.vertices.size(),
                    m.faces.size(), MeshMaterials(s, m).c_str());
    }
    std::printf("materials:\n");
    for (int i = 0; i < s.materialCount; ++i) {
        const scene::Material& m = s.materials[i];
        // Colours are masked to their low 24 bits so each prints as six hex digits whatever the
        // top byte holds.
        std::printf("  %s: ambient #%06X, diffuse #%06X, specular #%06X, %s\n", m.name,
                    m.ambient & 0xFFFFFFu, m.diffuse & 0xFFFFFFu, m.specular & 0xFFFFFFu,
                    Map(m).c_str());
    }
    std::printf("cameras:\n");
    for (int i = 0; i < s.cameraCount; ++i) {
        const scene::Camera& c = s.cameras[i];
        std::printf("  %s: position %s, target %s, roll %g, lens %g, field of view %g\n", c.name,
                    Point(c.position).c_str(), Point(c.target).c_str(), static_cast<double>(c.roll),
                    static_cast<double>(c.lens), static_cast<double>(c.fov));
    }
    std::printf("lights:\n");
    for (int i = 0; i < s.lightCount; ++i) {
        const scene::Light& l = s.lights[i];
        std::printf("  %s: position %s, colour #%06X%s\n", l.name, Point(l.position).c_str(),
                    l.color & 0xFFFFFFu, l.off ? ", off" : "");
    }
    std::printf("nodes:\n");
    for (int i = 0; i < s.nodeCount; ++i) {
        const scene::Node& n = s.nodes[i];
        std::string tracks;
        // Tracks are joined with commas, each with its key count, using "key" only for exactly
        // one.
        for (int t = 0; t < n.trackCount; ++t) {
            char text[64];
            const size_t keys = n.tracks[t].keys.size();
            std::snprintf(text, sizeof text, "%s%s track %zu %s", t ? ", " : "",
                          TrackKind(n.tracks[t].type), keys, keys == 1 ? "key" : "keys");
            tracks += text;
        }
        std::printf("  %s %s: %s\n", NodeKind(n.type), n.name,
                    tracks.empty() ? "no tracks" : tracks.c_str());
    }
    std::printf("keyframe segment: frames %u to %u\n", s.firstFrame, s.lastFrame);
    // Printed before the summary so a scene that will show nothing is flagged even when it loaded
    // completely.
    if (s.cameraCount == 0) std::printf("no camera: the scene player draws nothing\n");
    std::printf(
        "meshes %d, vertices %zu, faces %zu, materials %d, cameras %d, lights %d, "
        "nodes %d, frames %u to %u\n",
        s.meshCount, vertices, faces, s.materialCount, s.cameraCount, s.lightCount, s.nodeCount,
        s.firstFrame, s.lastFrame);
}

// Exits 2 on wrong usage, 1 whenever loading did not complete and 0 only for a complete load.
// Textures go through the player's LoadImage, so the map lines show what the player itself could
// load.
int RunScene(const CommandArgs& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: cwtool scene FILE.3ds\n");
        return 2;
    }
    const char* file = args[0].c_str();
    auto s = std::make_unique<scene::Scene>();
    const scene::LoadResult result = scene::LoadSceneFile(file, *s, LoadImage);
    // kNotOpened and kTooLarge print only the message; kDamaged and kFull print it, still describe
    // the partial scene and exit 1.
    switch (result.status) {
        case scene::LoadStatus::kNotOpened:
        case scene::LoadStatus::kTooLarge:
            std::fprintf(stderr, "cwtool scene: %s: %s\n", file, result.message.c_str());
            return 1;
        case scene::LoadStatus::kDamaged:
        case scene::LoadStatus::kFull:
            // What was read before is described, as the player plays it.
            std::fprintf(stderr, "cwtool scene: %s: %s\n", file, result.message.c_str());
            Describe(*s);
            return 1;
        case scene::LoadStatus::kComplete:
            break;
    }
    Describe(*s);
    return 0;
}

// Constructed during static initialisation with the command name, its argument synopsis and the
// handler.
const CommandRegistration registration("scene", "FILE.3ds", RunScene);

}  // namespace
