/*
 * Parses the bytes of a 3ds file into a Scene and prepares it for animation. Reader::Run walks the
 * chunks as a flat stream: after each header, Handle either consumes the chunk's own data and
 * continues, so that its sub-chunks are read next as ordinary chunks, or skips to the chunk's end,
 * or stops the load. Nesting is tracked only through end_, state_ and the current mesh, light,
 * material and node pointers that the latest object chunk set. ReadScene then copies texture
 * coordinates into vertices. Unless a capacity ran out, it also loads textures and converts each
 * track's keys: absolute quaternions for rotation tracks, Hermite tangents for all others.
 */
#include "plugins/generic/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "float_math.h"

namespace scene {
namespace {

// Records which kind of object the latest object chunk opened. A sub-chunk meant for another kind
// is skipped.
enum State { kNone, kMesh, kCamera, kLight, kMaterial };

void SetIdentity(float m[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

// snprintf truncates to kNameSize - 1 characters and always writes the terminating zero.
void CopyName(char (&out)[kNameSize], const char* name) {
    std::snprintf(out, kNameSize, "%s", name);
}

// One colour channel of a float colour chunk, 0 to 255.
uint32_t Channel(float value) {
    // The negated test maps NaN and negative values to 0. For example, 0.5 gives 127, because the
    // product 127.5 is truncated.
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<uint32_t>(value * 255.0f);
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size, Scene& scene)
        : data_(data), size_(size), scene_(scene) {}

    LoadResult Run() {
        // A header needs 6 bytes. Fewer trailing bytes are ignored, and the load still counts as
        // complete.
        while (size_ - pos_ >= 6) {
            const size_t start = pos_;
            const uint16_t id = U16At(pos_);
            const uint32_t length = U32At(pos_ + 2);
            pos_ += 6;
            // The length includes the 6-byte header. A smaller value would leave the skip target
            // at or before start, so the loop could never move forward.
            if (length < 6) return Damaged(start, "chunk length below its header");
            // A chunk's own data must lie within the chunk and the file.
            end_ = std::min<size_t>(size_, start + length);
            const Outcome outcome = Handle(id);
            if (outcome == kFullStop) return {LoadStatus::kFull, problem_};
            if (outcome == kBroken) return Damaged(start, problem_);
            // With kContinue, pos_ stays just past the data the handler consumed. Every handler
            // that continues must therefore consume exactly its own leaf data, or the rest would
            // be misread as chunk headers. A skip target past the file end is clamped to size_.
            if (outcome == kSkip) pos_ = start + length > size_ ? size_ : start + length;
        }
        return {};
    }

private:
    enum Outcome { kContinue, kSkip, kFullStop, kBroken };

    LoadResult Damaged(size_t at, const char* what) {
        char text[160];
        // The message is formatted into a local buffer; the std::string in LoadResult copies it
        // before the buffer goes away.
        std::snprintf(text, sizeof text, "damaged 3ds file: %s (chunk at byte %zu)", what, at);
        return {LoadStatus::kDamaged, text};
    }

    uint16_t U16At(size_t at) const {
        // Little-endian: the byte at at is the least significant.
        return static_cast<uint16_t>(data_[at] | data_[at + 1] << 8);
    }
    uint32_t U32At(size_t at) const {
        return static_cast<uint32_t>(data_[at]) | static_cast<uint32_t>(data_[at + 1]) << 8 |
               static_cast<uint32_t>(data_[at + 2]) << 16 |
               static_cast<uint32_t>(data_[at + 3]) << 24;
    }

    // The first test guards the unsigned subtraction against wrapping.
    bool Has(size_t bytes) const { return end_ >= pos_ && end_ - pos_ >= bytes; }
    bool ReadU8(uint8_t& v) {
        // Short sets problem_ and returns false, so every failed read maps to kBroken with that
        // message.
        if (!Has(1)) return Short();
        v = data_[pos_++];
        return true;
    }
    bool ReadU16(uint16_t& v) {
        if (!Has(2)) return Short();
        v = U16At(pos_);
        pos_ += 2;
        return true;
    }
    bool ReadU32(uint32_t& v) {
        if (!Has(4)) return Short();
        v = U32At(pos_);
        pos_ += 4;
        return true;
    }
    bool ReadFloat(float& v) {
        uint32_t bits;
        if (!ReadU32(bits)) return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    bool ReadFloats(float* v, int n) {
        for (int i = 0; i < n; ++i)
            if (!ReadFloat(v[i])) return false;
        return true;
    }
    // A zero-terminated string; at most 255 characters are kept.
    bool ReadName(char (&out)[kNameSize]) {
        // The scan stops at end_, so a name can never extend past its chunk.
        size_t n = 0;
        while (pos_ + n < end_ && data_[pos_ + n] != 0) ++n;
        if (pos_ + n >= end_) {
            problem_ = "name without its terminating zero";
            return false;
        }
        const size_t kept = std::min<size_t>(n, kNameSize - 1);
        std::memcpy(out, data_ + pos_, kept);
        out[kept] = 0;
        // The whole string and its zero are consumed, even when the stored copy was truncated.
        pos_ += n + 1;
        return true;
    }
    // A capacity ran out on a part of the scene (named by what).
    Outcome Full(const char* what, int capacity) {
        // problem_ only points at text, so the formatted message is kept in full_, a member that
        // outlives this call.
        std::snprintf(full_, sizeof full_, "more than %d %s", capacity, what);
        problem_ = full_;
        return kFullStop;
    }
    bool Short() {
        problem_ = "chunk data runs past its chunk or the file";
        return false;
    }

    Outcome Handle(uint16_t id) {
        switch (id) {
            case kChunkMain:
            case kChunkScene:
            case kChunkKeyframes:
                return kContinue;
            // The colour goes to whichever field the last ambient, diffuse, specular or light
            // chunk chose. colorTarget_ is then cleared so that a later stray colour chunk writes
            // nothing. For example, 1.0, 0.5 and 0 give 0xFF7F00.
            case kChunkColourFloat: {
                float rgb[3];
                if (!ReadFloats(rgb, 3)) return kBroken;
                if (colorTarget_)
                    *colorTarget_ = Channel(rgb[0]) << 16 | Channel(rgb[1]) << 8 | Channel(rgb[2]);
                colorTarget_ = nullptr;
                return kContinue;
            }
            case kChunkColourBytes: {
                uint8_t r, g, b;
                if (!ReadU8(r) || !ReadU8(g) || !ReadU8(b)) return kBroken;
                if (colorTarget_) *colorTarget_ = static_cast<uint32_t>(r) << 16 | g << 8 | b;
                colorTarget_ = nullptr;
                return kContinue;
            }
            case kChunkNamedObject:
                // The name is held until the next mesh, light or camera chunk copies it.
                return ReadName(objectName_) ? kContinue : kBroken;
            case kChunkTriangleMesh:
                return NewMesh();
            case kChunkVertexList:
                // Mesh sub-chunks apply to mesh_ only while the latest object chunk was a triangle
                // mesh.
                return state_ == kMesh ? VertexList() : kSkip;
            case kChunkFaceList:
                return state_ == kMesh ? FaceList() : kSkip;
            case kChunkFaceMaterials:
                return state_ == kMesh ? FaceMaterials() : kSkip;
            case kChunkTextureCoordinates:
                return state_ == kMesh ? TextureCoordinates() : kSkip;
            case kChunkMeshMatrix:
                return state_ == kMesh ? MeshMatrix() : kSkip;
            case kChunkLight:
                return NewLight();
            case kChunkLightOff:
                if (state_ != kLight) return kSkip;
                light_->off = 1;
                return kContinue;
            case kChunkLightInnerRange:
            case kChunkLightOuterRange:
            case kChunkLightMultiplier: {
                if (state_ != kLight) return kSkip;
                float* field = id == kChunkLightInnerRange   ? &light_->range[0]
                               : id == kChunkLightOuterRange ? &light_->range[1]
                                                             : &light_->multiplier;
                return ReadFloat(*field) ? kContinue : kBroken;
            }
            case kChunkCamera:
                return NewCamera();
            case kChunkMaterial:
                // Running out of any object capacity stops the whole load with kFull.
                if (scene_.materialCount >= kMaxMaterials) return Full("materials", kMaxMaterials);
                material_ = &scene_.materials[scene_.materialCount++];
                // Defaults for materials that have no map file chunk.
                material_->uScale = material_->vScale = 1.0f;
                state_ = kMaterial;
                return kContinue;
            case kChunkMaterialName:
                if (state_ != kMaterial) return kSkip;
                // A new name resets the map flags and drops any texture, so the material starts
                // untextured.
                material_->textureMap = material_->reflectionMap = 0;
                material_->texture.reset();
                return ReadName(material_->name) ? kContinue : kBroken;
            case kChunkAmbient:
            case kChunkDiffuse:
            case kChunkSpecular:
                if (state_ != kMaterial) return kSkip;
                colorTarget_ = id == kChunkAmbient   ? &material_->ambient
                               : id == kChunkDiffuse ? &material_->diffuse
                                                     : &material_->specular;
                return kContinue;
            case kChunkTextureMap:
            case kChunkReflectionMap:
                if (state_ != kMaterial) return kSkip;
                (id == kChunkTextureMap ? material_->textureMap : material_->reflectionMap) = 1;
                return kContinue;
            case kChunkMapFile:
                if (state_ != kMaterial) return kSkip;
                // Each map file chunk restores the default scale, offset and angle. The transform
                // chunks that follow it then override them.
                material_->uScale = material_->vScale = 1.0f;
                material_->uOffset = material_->vOffset = material_->angle = 0.0f;
                return ReadName(material_->mapFile) ? kContinue : kBroken;
            case kChunkMapVScale:
            case kChunkMapUScale:
            case kChunkMapUOffset:
            case kChunkMapVOffset:
            case kChunkMapAngle: {
                if (state_ != kMaterial) return kSkip;
                float* field = id == kChunkMapVScale    ? &material_->vScale
                               : id == kChunkMapUScale  ? &material_->uScale
                               : id == kChunkMapUOffset ? &material_->uOffset
                               : id == kChunkMapVOffset ? &material_->vOffset
                                                        : &material_->angle;
                return ReadFloat(*field) ? kContinue : kBroken;
            }
            case kNodeObject:
            case kNodeCamera:
            case kNodeTarget:
            case kNodeLight:
                if (scene_.nodeCount >= kMaxNodes) return Full("keyframe nodes", kMaxNodes);
                // node_ stays current for the header, pivot, track and node id chunks that follow.
                node_ = &scene_.nodes[scene_.nodeCount++];
                node_->type = id;
                return kContinue;
            case kChunkSegment:
                // These bounds limit the frames that AnimateScene accepts.
                return ReadU32(scene_.firstFrame) && ReadU32(scene_.lastFrame) ? kContinue
                                                                               : kBroken;
            case kChunkNodeHeader: {
                // Header, pivot and track chunks that arrive before any node chunk are skipped.
                if (!node_) return kSkip;
                uint16_t parent;
                // The parent index is read and discarded.
                return ReadName(node_->name) && ReadU16(node_->flags1) && ReadU16(node_->flags2) &&
                               ReadU16(parent)
                           ? kContinue
                           : kBroken;
            }
            case kChunkPivot: {
                if (!node_) return kSkip;
                float pivot[3];
                if (!ReadFloats(pivot, 3)) return kBroken;
                // The pivot of a non-object node is consumed but not stored.
                if (node_->type == kNodeObject) std::copy(pivot, pivot + 3, node_->pivot);
                return kContinue;
            }
            case kTrackPosition:
            case kTrackRotation:
            case kTrackScale:
            case kTrackFov:
            case kTrackRoll:
                // Tracks beyond kMaxTracks are skipped quietly. Other capacities, by contrast,
                // stop the load.
                if (!node_ || node_->trackCount >= kMaxTracks) return kSkip;
                return ReadTrack(id);
            case kChunkNodeId: {
                uint16_t unused;
                // The two bytes must still be consumed so that the next header is read from the
                // right place.
                return ReadU16(unused) ? kContinue : kBroken;
            }
            default:
                return kSkip;
        }
    }

    Outcome NewMesh() {
        if (scene_.meshCount >= kMaxMeshes) return Full("meshes", kMaxMeshes);
        // A new mesh takes the most recent object name; the rotation and placement matrices start
        // as identity.
        mesh_ = &scene_.meshes[scene_.meshCount++];
        CopyName(mesh_->name, objectName_);
        SetIdentity(mesh_->rotation);
        SetIdentity(mesh_->matrix);
        state_ = kMesh;
        return kContinue;
    }

    Outcome VertexList() {
        uint16_t count;
        if (!ReadU16(count)) return kBroken;
        // The size is checked before assign, so a large count cannot allocate more than the chunk
        // holds. After this check the reads that follow cannot fail.
        if (!Has(size_t{count} * 12)) {
            Short();
            return kBroken;
        }
        mesh_->vertices.assign(count, Vertex{});
        for (Vertex& v : mesh_->vertices) ReadFloats(v.file, 3);
        // Faces must keep naming existing vertices.
        for (const Face& f : mesh_->faces) {
            // A vertex list that arrives after the face list and is too short drops every face
            // instead of keeping out-of-range indices.
            if (std::max({f.a, f.b, f.c}) >= count) {
                mesh_->faces.clear();
                break;
            }
        }
        return kContinue;
    }

    Outcome FaceList() {
        uint16_t count;
        if (!ReadU16(count)) return kBroken;
        // Each face takes 8 bytes: three vertex indices and a flags word.
        if (!Has(size_t{count} * 8)) {
            Short();
            return kBroken;
        }
        std::vector<Face> faces(count);
        // Faces are checked against vertices already read, so a face list that comes before its
        // vertex list fails as broken.
        const int32_t vertexCount = static_cast<int32_t>(mesh_->vertices.size());
        for (Face& f : faces) {
            uint16_t a = 0, b = 0, c = 0, flags = 0;
            ReadU16(a), ReadU16(b), ReadU16(c), ReadU16(flags);
            if (a >= vertexCount || b >= vertexCount || c >= vertexCount) {
                problem_ = "face names a vertex the mesh does not have";
                return kBroken;
            }
            f.a = a, f.b = b, f.c = c;
            f.material = -1;
            const float* pa = mesh_->vertices[a].file;
            const float* pb = mesh_->vertices[b].file;
            const float* pc = mesh_->vertices[c].file;
            const float e1[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
            const float e2[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
            // The cross product e1 × e2, where the order a, b, c sets the direction. For example,
            // a = (0,0,0), b = (1,0,0) and c = (0,1,0) give (0,0,1). A degenerate face keeps a
            // zero normal.
            float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                          e1[0] * e2[1] - e1[1] * e2[0]};
            const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (len > 0.0f)
                for (float& x : n) x /= len;
            std::copy(n, n + 3, f.normal);
        }
        mesh_->faces = std::move(faces);
        return kContinue;
    }

    Outcome FaceMaterials() {
        char name[kNameSize];
        uint16_t count;
        if (!ReadName(name) || !ReadU16(count)) return kBroken;
        if (!Has(size_t{count} * 2)) {
            Short();
            return kBroken;
        }
        // Only materials already read can match. With no match, material stays -1, and the listed
        // faces keep -1 as well.
        int material = -1;
        for (int i = 0; i < scene_.materialCount; ++i)
            if (std::strcmp(scene_.materials[i].name, name) == 0) {
                material = i;
                break;
            }
        for (int i = 0; i < count; ++i) {
            uint16_t face = 0;
            ReadU16(face);
            // A face index past the face list is ignored.
            if (material >= 0 && face < mesh_->faces.size()) mesh_->faces[face].material = material;
        }
        return kContinue;
    }

    Outcome TextureCoordinates() {
        uint16_t count;
        if (!ReadU16(count)) return kBroken;
        if (!Has(size_t{count} * 8)) {
            Short();
            return kBroken;
        }
        // Pairs of u and v, with v negated, are kept apart from the vertices because the vertex
        // list may come later. ReadScene copies them into the vertices.
        mesh_->uv.resize(size_t{count} * 2);
        for (int i = 0; i < count; ++i) {
            ReadFloat(mesh_->uv[2 * i]);
            ReadFloat(mesh_->uv[2 * i + 1]);
            mesh_->uv[2 * i + 1] = -mesh_->uv[2 * i + 1];
        }
        return kContinue;
    }

    Outcome MeshMatrix() {
        float m[12];
        if (!ReadFloats(m, 12)) return kBroken;
        for (int r = 0; r < 4; ++r) {
            // Twelve floats: three rows of the 3×3 part, then the translation as row 3. Column 3
            // becomes 0, 0, 0, 1.
            for (int c = 0; c < 3; ++c) mesh_->matrix[r][c] = m[r * 3 + c];
            mesh_->matrix[r][3] = r == 3 ? 1.0f : 0.0f;
        }
        std::copy(m + 9, m + 12, mesh_->origin);
        // The translation also serves as the origin and as the starting position that position
        // tracks overwrite.
        std::copy(m + 9, m + 12, mesh_->position);
        return kContinue;
    }

    Outcome NewLight() {
        if (scene_.lightCount >= kMaxLights) return Full("lights", kMaxLights);
        light_ = &scene_.lights[scene_.lightCount++];
        CopyName(light_->name, objectName_);
        // A range of -1 marks a range that was never given.
        light_->range[0] = light_->range[1] = -1.0f;
        light_->multiplier = 1.0f;
        state_ = kLight;
        if (!ReadFloats(light_->position, 3)) return kBroken;
        // The light's colour sub-chunk arrives after its position, so the next colour chunk writes
        // the light colour.
        colorTarget_ = &light_->color;
        return kContinue;
    }

    Outcome NewCamera() {
        if (scene_.cameraCount >= kMaxCameras) return Full("cameras", kMaxCameras);
        Camera& c = scene_.cameras[scene_.cameraCount++];
        CopyName(c.name, objectName_);
        c.fov = 45.0f;
        state_ = kCamera;
        // The camera data runs position, target, roll, then lens.
        if (!ReadFloats(c.position, 3) || !ReadFloats(c.target, 3) || !ReadFloat(c.roll) ||
            !ReadFloat(c.lens))
            return kBroken;
        // Without a field-of-view track the lens of a 36 mm frame sets it.
        if (c.lens >= 1.0f && c.lens <= 100000.0f)
            c.fov = static_cast<float>(2.0 * std::atan(18.0 / c.lens) * 180.0 / M_PI);
        return kContinue;
    }

    Outcome ReadTrack(uint16_t type) {
        Track track;
        track.type = type;
        uint32_t unused, count;
        // The track header: flags, two discarded words, then the key count.
        if (!ReadU16(track.flags) || !ReadU32(unused) || !ReadU32(unused) || !ReadU32(count))
            return kBroken;
        const int values = TrackValueCount(type);
        // Every key takes at least its frame, flags and value.
        if (count > (end_ - pos_) / (6 + 4 * static_cast<size_t>(values))) {
            Short();
            return kBroken;
        }
        track.keys.resize(count);
        for (Key& key : track.keys) {
            // Resetting each key leaves any spline parameter absent from its flags at 0.
            key = Key{};
            if (!ReadU32(key.frame) || !ReadU16(key.splineFlags)) return kBroken;
            for (int bit = 0; bit < 16; ++bit)
                if (key.splineFlags & (1u << bit) && !ReadFloat(key.spline[bit])) return kBroken;
            if (!ReadFloats(key.value, values)) return kBroken;
        }
        // The track is stored only after every key has been read, so a broken track is never kept.
        node_->tracks[node_->trackCount++] = std::move(track);
        return kContinue;
    }

    const uint8_t* data_;
    size_t size_;
    Scene& scene_;
    size_t pos_ = 0;
    size_t end_ = 0;
    const char* problem_ = "";
    char full_[64] = {};
    State state_ = kNone;
    Mesh* mesh_ = nullptr;
    Light* light_ = nullptr;
    Material* material_ = nullptr;
    Node* node_ = nullptr;
    char objectName_[kNameSize] = {};
    uint32_t* colorTarget_ = nullptr;
};

void LoadTextures(Scene& scene, LoadImageProc loadImage) {
    for (int i = 0; i < scene.materialCount; ++i) {
        Material& m = scene.materials[i];
        // Only materials with a texture or reflection map get an image.
        if (!m.textureMap && !m.reflectionMap) continue;
        // A zeroed kTextureSize² buffer. It is freed here unless the load succeeds and ownership
        // moves to the material.
        std::unique_ptr<uint32_t[]> pixels(new uint32_t[kTextureSize * kTextureSize]());
        char file[kNameSize];
        CopyName(file, m.mapFile);
        if (loadImage && loadImage(pixels.get(), kTextureSize, kTextureSize, file,
                                   LOAD_IMAGE_SCALE) == LOAD_IMAGE_OK) {
            m.texture = std::move(pixels);
        } else {
            // On failure both flags are cleared, and any earlier texture stays reset.
            m.textureMap = m.reflectionMap = 0;
        }
    }
}

}  // namespace

// Needs at least two keys. With exactly two, each tangent is the value difference scaled by 1
// minus that key's tension, spline[0]. Inner keys blend the incoming and outgoing differences by
// their tension, continuity (spline[1]) and bias (spline[2]). The end tangents are built from
// their neighbours' incoming tangents. For example, values 0, 10 and 20 with zero parameters give
// 10 for every tangent.
void ComputeTangents(Track& track) {
    std::vector<Key>& k = track.keys;
    const size_t n = k.size();
    if (n < 2) return;
    const int values = TrackValueCount(track.type);
    for (int c = 0; c < values; ++c) {
        if (n == 2) {
            const float d = k[1].value[c] - k[0].value[c];
            k[0].out[c] = d * (1.0f - k[0].spline[0]);
            k[1].in[c] = d * (1.0f - k[1].spline[0]);
            continue;
        }
        for (size_t i = 1; i + 1 < n; ++i) {
            const float t = k[i].spline[0], cont = k[i].spline[1], bias = k[i].spline[2];
            const float a = (1.0f + bias) * (k[i].value[c] - k[i - 1].value[c]);
            const float b = (1.0f - bias) * (k[i + 1].value[c] - k[i].value[c]);
            k[i].in[c] = (a * (0.5f - cont / 2) + b * (0.5f + cont / 2)) * (1.0f - t);
            k[i].out[c] = (a * (0.5f + cont / 2) + b * (0.5f - cont / 2)) * (1.0f - t);
        }
        k[0].out[c] =
            ((k[1].value[c] - k[0].value[c]) * 1.5f - k[1].in[c] * 0.5f) * (1.0f - k[0].spline[0]);
        k[n - 1].in[c] = ((k[n - 1].value[c] - k[n - 2].value[c]) * 1.5f - k[n - 2].in[c] * 0.5f) *
                         (1.0f - k[n - 1].spline[0]);
    }
}

// Each key holds an angle and then an axis; it becomes the quaternion (cos(a/2), sin(a/2)·axis).
// That quaternion is multiplied onto the running product, so every stored quat combines all
// rotations up to and including its key. For example, two keys of 90° about z give 180° about z at
// the second key.
void ComputeRotations(Track& track) {
    float q[4] = {1, 0, 0, 0};
    for (Key& key : track.keys) {
        const float half = key.value[0] / 2;
        const float s = scene_math::Sin(half);
        const float r[4] = {scene_math::Cos(half), s * key.value[1], s * key.value[2],
                            s * key.value[3]};
        const float w = q[0] * r[0] - q[1] * r[1] - q[2] * r[2] - q[3] * r[3];
        const float x = q[0] * r[1] + q[1] * r[0] + q[2] * r[3] - q[3] * r[2];
        const float y = q[0] * r[2] - q[1] * r[3] + q[2] * r[0] + q[3] * r[1];
        const float z = q[0] * r[3] + q[1] * r[2] - q[2] * r[1] + q[3] * r[0];
        q[0] = w, q[1] = x, q[2] = y, q[3] = z;
        std::copy(q, q + 4, key.quat);
    }
}

LoadResult ReadScene(const uint8_t* data, size_t size, Scene& scene, LoadImageProc loadImage) {
    LoadResult result = Reader(data, size, scene).Run();
    for (int i = 0; i < scene.meshCount; ++i) {
        Mesh& m = scene.meshes[i];
        // Only as many vertices as have a u, v pair are filled. Both the working coordinates and
        // the file copies are set.
        const size_t n = std::min(m.vertices.size(), m.uv.size() / 2);
        for (size_t v = 0; v < n; ++v) {
            m.vertices[v].fileU = m.vertices[v].u = m.uv[2 * v];
            m.vertices[v].fileV = m.vertices[v].v = m.uv[2 * v + 1];
        }
    }
    // kFull returns before any textures or key data are prepared. A damaged load is still prepared
    // for everything read before the damage.
    if (result.status == LoadStatus::kFull) return result;
    LoadTextures(scene, loadImage);
    for (int i = 0; i < scene.nodeCount; ++i) {
        Node& node = scene.nodes[i];
        for (int t = 0; t < node.trackCount; ++t) {
            if (node.tracks[t].type == kTrackRotation)
                ComputeRotations(node.tracks[t]);
            else
                ComputeTangents(node.tracks[t]);
        }
    }
    return result;
}

LoadResult LoadSceneFile(const char* path, Scene& scene, LoadImageProc loadImage) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return {LoadStatus::kNotOpened, "file not opened"};
    std::vector<uint8_t> bytes;
    // The file is read in 64 KiB blocks on the stack.
    uint8_t block[65536];
    bool failed = false;
    for (;;) {
        const size_t n = std::fread(block, 1, sizeof block, file);
        // A zero-length read means either end of file or an error; ferror tells them apart.
        if (n == 0) {
            failed = std::ferror(file) != 0;
            break;
        }
        // The limit is checked before appending, so bytes never grows past kMaxSceneFileBytes. A
        // file of exactly that size is accepted.
        if (bytes.size() + n > kMaxSceneFileBytes) {
            std::fclose(file);
            return {LoadStatus::kTooLarge, "3ds file too large"};
        }
        bytes.insert(bytes.end(), block, block + n);
    }
    std::fclose(file);
    if (failed) return {LoadStatus::kNotOpened, "file not read"};
    return ReadScene(bytes.data(), bytes.size(), scene, loadImage);
}

}  // namespace scene
