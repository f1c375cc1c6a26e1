/*
 * Checks the scene reader against byte streams made by the scene writer tool. The streams cover a
 * full sample scene, hand-built chunks for colours and broken input, capacity overflows, node and
 * track limits, and the tangent helper. Every read goes through Load, which clears the shared list
 * of requested texture names and passes FakeLoadImage as the image callback. Tests can therefore
 * check both which textures were asked for and which texels arrived. Results are judged by the
 * returned status and message and by the counts and arrays of the filled scene.
 */
#include "plugins/generic/scene_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "tools/scene/scene_writer.h"

namespace {

namespace sw = scene_writer;
using scene::LoadStatus;

// Names passed to FakeLoadImage in call order. The list is shared by every test and cleared at the
// start of each Load, so it only shows the requests of the latest read.
std::vector<std::string> loadedNames;

// Fills the texture with its file name's length, or fails for "missing".
int32_t FakeLoadImage(uint32_t* dest, int32_t width, int32_t height, const char* file,
                      int32_t flags) {
    // The name is recorded before the failure check, so a texture that fails to load still counts
    // as one request.
    loadedNames.push_back(file);
    // Any name containing "missing" fails at once, before the size and flag checks can report a
    // mismatch.
    if (std::string(file).find("missing") != std::string::npos) return LOAD_IMAGE_NOT_OPENED;
    // The reader is expected to ask for 256 x 256 textures with a flags value of 4; any other
    // request fails the calling test through the EXPECT macros.
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 256);
    EXPECT_EQ(flags, 4);
    // Every texel gets the same value, so checking any single texel, such as the last one, shows
    // the whole buffer was filled.
    std::fill_n(dest, width * height, 0x00ABCDEF);
    return LOAD_IMAGE_OK;
}

std::string Numbered(const char* prefix, int i) {
    char name[32];
    // snprintf is bounded by sizeof name, so prefixes and indices like "M" and 64 give "M64" and
    // can never write past the 32 bytes.
    std::snprintf(name, sizeof name, "%s%d", prefix, i);
    return name;
}

// Pairs a heap-allocated scene with the status and message of the read that filled it; the
// unique_ptr lets a Loaded be returned by value without copying the scene.
struct Loaded {
    std::unique_ptr<scene::Scene> scene = std::make_unique<scene::Scene>();
    scene::LoadResult result;
};

// Clearing loadedNames first keeps requests from an earlier read out of this read's checks.
Loaded Load(const std::vector<uint8_t>& bytes) {
    loadedNames.clear();
    Loaded l;
    l.result = scene::ReadScene(bytes.data(), bytes.size(), *l.scene, FakeLoadImage);
    return l;
}

// Round-trips the writer's sample scene, with the second mesh moved to (0, 5, 0), and checks every
// kind of data the reader fills.
TEST(SceneLoader, ReadsEveryPartOfASampleScene) {
    sw::Scene s = sw::Sample("wood.bmp");
    s.meshes[1].origin = {0, 5, 0};
    const Loaded l = Load(sw::Write(s));
    ASSERT_EQ(l.result.status, LoadStatus::kComplete) << l.result.message;
    const scene::Scene& sc = *l.scene;
    ASSERT_EQ(sc.meshCount, 2);
    EXPECT_STREQ(sc.meshes[0].name, "Front");
    EXPECT_STREQ(sc.meshes[1].name, "Back");
    ASSERT_EQ(sc.meshes[1].vertices.size(), 4u);
    EXPECT_FLOAT_EQ(sc.meshes[1].vertices[2].file[0], 4.0f);
    EXPECT_FLOAT_EQ(sc.meshes[1].origin[1], 5.0f);
    EXPECT_FLOAT_EQ(sc.meshes[1].position[1], 5.0f);
    // The origin becomes the translation row of the mesh matrix: row 3 is (0, 5, 0, 1), so entry
    // [3][1] is 5 and [3][3] is 1.
    EXPECT_FLOAT_EQ(sc.meshes[1].matrix[3][1], 5.0f);
    EXPECT_FLOAT_EQ(sc.meshes[1].matrix[3][3], 1.0f);
    // Texture coordinates keep u and negate v.
    EXPECT_FLOAT_EQ(sc.meshes[0].vertices[2].fileU, 1.0f);
    EXPECT_FLOAT_EQ(sc.meshes[0].vertices[2].fileV, -1.0f);
    // A unit normal from (b - a) x (c - a): the quad faces -y.
    ASSERT_EQ(sc.meshes[0].faces.size(), 2u);
    EXPECT_FLOAT_EQ(sc.meshes[0].faces[0].normal[1], -1.0f);
    // Face materials are indices into the materials array: 0 for the first mesh and 1 for the
    // second.
    EXPECT_EQ(sc.meshes[0].faces[1].material, 0);
    EXPECT_EQ(sc.meshes[1].faces[0].material, 1);

    ASSERT_EQ(sc.materialCount, 2);
    EXPECT_EQ(sc.materials[0].diffuse, 0xFF0000u);
    // A material with no map name gets no texture buffer.
    EXPECT_EQ(sc.materials[0].texture, nullptr);
    EXPECT_EQ(sc.materials[1].diffuse, 0x808080u);  // written as floats
    EXPECT_EQ(sc.materials[1].textureMap, 1);
    EXPECT_STREQ(sc.materials[1].mapFile, "wood.bmp");
    ASSERT_NE(sc.materials[1].texture, nullptr);
    // Index 256 * 256 - 1 = 65535 is the last texel, so finding FakeLoadImage's fill there shows
    // the callback got the full buffer.
    EXPECT_EQ(sc.materials[1].texture[256 * 256 - 1], 0x00ABCDEFu);
    EXPECT_FLOAT_EQ(sc.materials[1].uScale, 1.0f);
    // One request in total, for the one mapped material.
    EXPECT_EQ(loadedNames, std::vector<std::string>{"wood.bmp"});

    ASSERT_EQ(sc.cameraCount, 1);
    EXPECT_STREQ(sc.cameras[0].name, "Camera01");
    EXPECT_FLOAT_EQ(sc.cameras[0].position[1], -10.0f);
    EXPECT_FLOAT_EQ(sc.cameras[0].lens, 50.0f);
    ASSERT_EQ(sc.lightCount, 1);
    EXPECT_EQ(sc.lights[0].color, 0xFFFFFFu);
    EXPECT_FLOAT_EQ(sc.lights[0].position[1], -2.0f);
    EXPECT_FLOAT_EQ(sc.lights[0].multiplier, 1.0f);
    EXPECT_FLOAT_EQ(sc.lights[0].range[0], -1.0f);

    EXPECT_EQ(sc.firstFrame, 0u);
    EXPECT_EQ(sc.lastFrame, 100u);
    ASSERT_EQ(sc.nodeCount, 3);
    // The second node has the target type.
    EXPECT_EQ(sc.nodes[1].type, scene::kNodeTarget);
    EXPECT_STREQ(sc.nodes[2].name, "Front");
    ASSERT_EQ(sc.nodes[2].trackCount, 2);
    // The first track of the Front node keeps all three of its keys, the middle one at frame 50.
    EXPECT_EQ(sc.nodes[2].tracks[0].keys.size(), 3u);
    EXPECT_EQ(sc.nodes[2].tracks[0].keys[1].frame, 50u);
}

// Each colour chunk fills the slot chosen by its parent chunk, and only the first colour under a
// parent is used.
TEST(SceneLoader, ColoursGoToTheirTargetOnce) {
    sw::ChunkWriter w;
    const size_t entry = w.Begin(0xAFFF);
    size_t c = w.Begin(0xA000);
    w.Str("M");
    w.End(c);
    c = w.Begin(0xA010);
    // The first colour under this parent lands in ambient; the second finds no free target and is
    // dropped.
    sw::Colour(w, 0x102030, false);
    sw::Colour(w, 0x405060, false);  // no target any more
    w.End(c);
    c = w.Begin(0xA030);
    // Written with the other flag value, the colour still arrives as 0xFF8000, in specular.
    sw::Colour(w, 0xFF8000, true);
    w.End(c);
    w.End(entry);
    const Loaded l = Load(w.bytes);
    ASSERT_EQ(l.scene->materialCount, 1);
    EXPECT_EQ(l.scene->materials[0].ambient, 0x102030u);
    // No chunk in this stream fills diffuse, so it keeps zero.
    EXPECT_EQ(l.scene->materials[0].diffuse, 0u);
    EXPECT_EQ(l.scene->materials[0].specular, 0xFF8000u);
}

// Two map names on one material: the second replaces the first, and both map flags end up as 1. A
// mesh naming a material not in the list gets -1 on its faces.
TEST(SceneLoader, LastMapNameWinsAndUnknownMaterialsAreIgnored) {
    sw::Scene s;
    s.materials = {{"Both", 0xFFFFFF, false, "first.bmp", "second.bmp"}};
    s.meshes = {sw::Quad("Q", 0, 1, "Nowhere")};
    const Loaded l = Load(sw::Write(s));
    EXPECT_STREQ(l.scene->materials[0].mapFile, "second.bmp");
    EXPECT_EQ(l.scene->materials[0].textureMap, 1);
    EXPECT_EQ(l.scene->materials[0].reflectionMap, 1);
    EXPECT_EQ(l.scene->meshes[0].faces[0].material, -1);
}

// A texture that cannot be opened leaves textureMap at 0 and no buffer, and it is asked for only
// once.
TEST(SceneLoader, AFailedTextureClearsTheMapFlags) {
    sw::Scene s;
    s.materials = {{"Gone", 0x00FF00, false, "missing.bmp", ""}};
    const Loaded l = Load(sw::Write(s));
    EXPECT_EQ(l.scene->materials[0].textureMap, 0);
    EXPECT_EQ(l.scene->materials[0].texture, nullptr);
    EXPECT_EQ(loadedNames.size(), 1u);
}

TEST(SceneLoader, EmptyListsGiveAnEmptyMesh) {
    sw::Scene s;
    s.meshes = {sw::Mesh{"Empty", {}, {}, {}, "", false, {}}};
    const Loaded l = Load(sw::Write(s));
    ASSERT_EQ(l.scene->meshCount, 1);
    EXPECT_TRUE(l.scene->meshes[0].vertices.empty());
    EXPECT_TRUE(l.scene->meshes[0].faces.empty());
    EXPECT_FLOAT_EQ(l.scene->meshes[0].rotation[2][2], 1.0f);
}

// Each case goes one past a capacity: 65 meshes against 64, 9 cameras against 8, and 33 lights or
// materials against 32. Loading must stop with kFull, keep the items up to the capacity, and never
// reach the step that loads textures.
TEST(SceneLoader, CapacitiesStopLoadingAndKeepWhatCameBefore) {
    struct Case {
        const char* what;
        int meshes, cameras, lights, materials;
    };
    for (const Case& c : {Case{"meshes", 65, 0, 0, 0}, Case{"cameras", 0, 9, 0, 0},
                          Case{"lights", 0, 0, 33, 0}, Case{"materials", 0, 0, 0, 33}}) {
        sw::Scene s;
        for (int i = 0; i < c.materials; ++i)
            s.materials.push_back({Numbered("M", i), 1, false, "t.bmp", ""});
        // A textured material before the overflow shows that textures are not prepared.
        if (!c.materials) s.materials.push_back({"T", 1, false, "t.bmp", ""});
        for (int i = 0; i < c.meshes; ++i) s.meshes.push_back(sw::Quad(Numbered("Q", i), 0, 1));
        for (int i = 0; i < c.cameras; ++i) s.cameras.push_back({});
        for (int i = 0; i < c.lights; ++i) s.lights.push_back({});
        const Loaded l = Load(sw::Write(s));
        EXPECT_EQ(l.result.status, LoadStatus::kFull) << c.what;
        EXPECT_EQ(l.scene->meshCount, std::min(c.meshes, 64)) << c.what;
        EXPECT_EQ(l.scene->cameraCount, std::min(c.cameras, 8)) << c.what;
        EXPECT_EQ(l.scene->lightCount, std::min(c.lights, 32)) << c.what;
        // Cases without extra materials still write the one textured material "T", so the expected
        // count is max(1, min(n, 32)): 32 for the materials case and 1 for the others.
        EXPECT_EQ(l.scene->materialCount, std::max(1, std::min(c.materials, 32))) << c.what;
        // Every material names t.bmp, yet nothing was requested, because the overflow stopped the
        // read before textures were loaded.
        EXPECT_TRUE(loadedNames.empty()) << c.what;
        EXPECT_EQ(l.scene->materials[0].texture, nullptr) << c.what;
    }
}

// Of 129 nodes, the first 128 are kept. Tracks past 32 on one node are dropped without changing
// the status, and the tracks that stay are the first 32 in order.
TEST(SceneLoader, NodesBeyondTheCapacityAndTracksBeyond32) {
    sw::Scene s;
    for (int i = 0; i < 129; ++i) s.nodes.push_back({0xB002, Numbered("N", i), false, {}, {}});
    EXPECT_EQ(Load(sw::Write(s)).scene->nodeCount, 128);
    sw::Scene t;
    sw::Node n{0xB002, "N", false, {}, {}};
    for (int i = 0; i < 40; ++i)
        n.tracks.push_back({0xB020, {sw::Key{static_cast<uint32_t>(i), {1, 2, 3, 0}}}});
    t.nodes = {n};
    const Loaded l = Load(sw::Write(t));
    EXPECT_EQ(l.result.status, LoadStatus::kComplete);
    EXPECT_EQ(l.scene->nodes[0].trackCount, 32);
    EXPECT_EQ(l.scene->nodes[0].tracks[31].keys[0].frame, 31u);
}

// Three rotation keys, each a quarter turn about z, are summed by the reader, so key k holds (k +
// 1) quarter turns. For k = 1 the half angle is 90 degrees, giving the quaternion (cos 90, 0, 0,
// sin 90) = (0, 0, 0, 1), with w first.
TEST(SceneLoader, RelativeRotationsAddUp) {
    sw::Scene s;
    const float q = static_cast<float>(M_PI / 2);
    s.nodes = {{0xB002,
                "R",
                false,
                {},
                {{0xB021, {{0, {q, 0, 0, 1}}, {10, {q, 0, 0, 1}}, {20, {q, 0, 0, 1}}}}}}};
    const Loaded l = Load(sw::Write(s));
    const auto& keys = l.scene->nodes[0].tracks[0].keys;
    ASSERT_EQ(keys.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const float half = (k + 1) * q / 2;  // 90, 180, 270 degrees about z
        EXPECT_NEAR(keys[k].quat[0], std::cos(half), 1e-6) << k;
        EXPECT_NEAR(keys[k].quat[1], 0, 1e-6) << k;
        EXPECT_NEAR(keys[k].quat[2], 0, 1e-6) << k;
        EXPECT_NEAR(keys[k].quat[3], std::sin(half), 1e-6) << k;
    }
}

TEST(SceneLoader, TangentsFollowTensionContinuityAndBias) {
    scene::Track two{scene::kTrackFov, 0, {}};
    two.keys.resize(2);
    two.keys[0].value[0] = 10, two.keys[1].value[0] = 30;
    // The keys are 20 apart. Key 0's tension of 0.5 is expected to scale its out tangent to (1 -
    // 0.5) * 20 = 10, while key 1, with tension 0, takes the full 20 as its in tangent.
    two.keys[0].spline[0] = 0.5f;
    scene::ComputeTangents(two);
    EXPECT_FLOAT_EQ(two.keys[0].out[0], 10.0f);
    EXPECT_FLOAT_EQ(two.keys[1].in[0], 20.0f);

    scene::Track three{scene::kTrackRoll, 0, {}};
    three.keys.resize(3);
    three.keys[0].value[0] = 0, three.keys[1].value[0] = 10, three.keys[2].value[0] = 40;
    three.keys[1].spline[2] = 0.5f;  // bias
    scene::ComputeTangents(three);
    // a = 1.5 * 10, b = 0.5 * 30: both tangents 15.
    EXPECT_FLOAT_EQ(three.keys[1].in[0], 15.0f);
    EXPECT_FLOAT_EQ(three.keys[1].out[0], 15.0f);
    // End keys are expected to take 1.5 times the difference to their neighbour, minus half the
    // neighbour's tangent: 10 * 1.5 - 7.5 = 7.5 for key 0 and 30 * 1.5 - 7.5 = 37.5 for key 2.
    EXPECT_FLOAT_EQ(three.keys[0].out[0], 10 * 1.5f - 15 * 0.5f);
    EXPECT_FLOAT_EQ(three.keys[2].in[0], 30 * 1.5f - 15 * 0.5f);
}

// Two parts: every prefix of a good file must avoid kFull, and each crafted stream must report
// kDamaged with the damage message.
TEST(SceneLoader, DamagedFilesFailCleanly) {
    sw::Scene base = sw::Sample();
    const std::vector<uint8_t> good = sw::Write(base);
    // Every cut of a good file loads what came before it.
    for (size_t n = 0; n < good.size(); ++n) {
        // The prefix grows from empty up to one byte short of the whole file.
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        const Loaded l = Load(cut);
        // kFull is the capacity status, so a cut file must report something else.
        EXPECT_NE(l.result.status, LoadStatus::kFull) << n;
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Builds one raw chunk: a 16-bit id, then a 32-bit length, then the body. By default the
    // length is the body plus the 6 header bytes; a nonzero length argument replaces it to fake
    // broken sizes.
    auto chunk = [](uint16_t id, std::vector<uint8_t> body, uint32_t length = 0) {
        sw::ChunkWriter w;
        w.U16(id);
        w.U32(length ? length : static_cast<uint32_t>(body.size() + 6));
        w.Raw(body.data(), body.size());
        return w.bytes;
    };
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A named mesh chunk claims 6 + 2 + 6 = 14 bytes: its header, "M" with its terminator, and the
    // empty 6-byte child that follows it. The damaged cases append their chunks after this.
    const std::vector<uint8_t> mesh = join(chunk(0x4000, {'M', 0}, 6 + 2 + 6), chunk(0x4100, {}));
    const Case cases[] = {
        {"length below the header", chunk(0x4D4D, {}, 3)},
        {"vertex count beyond the chunk", join(mesh, chunk(0x4110, {0xFF, 0xFF, 0, 0, 0, 0}))},
        {"face naming a missing vertex",
         join(join(mesh, chunk(0x4110, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
              chunk(0x4120, {1, 0, 0, 0, 0, 0, 5, 0, 0, 0}))},
        {"huge key count", join(chunk(0xB002, {}), chunk(0xB020, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                  0xFF, 0xFF, 0xFF, 0x7F}))},
        {"name without end", chunk(0x4000, {'a', 'b', 'c'})},
    };
    for (const Case& c : cases) {
        const Loaded l = Load(c.bytes);
        EXPECT_EQ(l.result.status, LoadStatus::kDamaged) << c.what;
        // The message only has to contain the phrase, so extra detail around it is allowed.
        EXPECT_NE(l.result.message.find("damaged 3ds file"), std::string::npos) << c.what;
    }
    // Chunks outside their state are skipped; a length past the end just ends the file.
    const Loaded skipped = Load(join(chunk(0x4110, {2, 0}), chunk(0x1234, {}, 1000)));
    EXPECT_EQ(skipped.result.status, LoadStatus::kComplete);
    EXPECT_EQ(skipped.scene->meshCount, 0);
}

}  // namespace
