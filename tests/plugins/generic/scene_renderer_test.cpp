/*
 * Renders small scenes and checks pixels of a 32 x 24 frame for projection, shading, texture
 * coordinates, clipping, light glows and keyframed poses. Each scene is written by the scene
 * writer and read back with a texture loader that stores each texel's own index. Rig owns the
 * scene, a raster context kept across Draw calls, and a frame filled with kBackground; a test must
 * refill that frame before comparing a second drawing. Later tests compare a large grid with its
 * two halves drawn apart, and check the face sort and texel addressing against their plain forms.
 */
#include "plugins/generic/scene_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "plugins/generic/scene_loader.h"
#include "tools/scene/scene_writer.h"

namespace {

namespace sw = scene_writer;

// All projection numbers in the comments below come from this frame size.
constexpr int kW = 32, kH = 24;
// The top byte is zero, as the vertical-view test requires of every pixel.
constexpr uint32_t kBackground = 0x00112233;

// Every texel names its own coordinates: (ty << 8) | tx.
int32_t CoordinateTexture(uint32_t* dest, int32_t width, int32_t height, const char*, int32_t) {
    // For example, in a 256-wide texture the texel at column 3, row 2 is index 2 * 256 + 3 = 515 =
    // 0x203.
    for (int i = 0; i < width * height; ++i) dest[i] = static_cast<uint32_t>(i);
    return LOAD_IMAGE_OK;
}

// Loads a scene, sets every camera's field of view, and draws into its own frame; the context
// lives as long as the Rig, so repeated draws reuse its buffers.
struct Rig {
    explicit Rig(const sw::Scene& s, float fov = 90.0f) {
        const std::vector<uint8_t> bytes = sw::Write(s);
        const scene::LoadResult r =
            scene::ReadScene(bytes.data(), bytes.size(), *scene, CoordinateTexture);
        EXPECT_EQ(r.status, scene::LoadStatus::kComplete) << r.message;
        // The fov is overridden after loading, so the projection always uses the value passed in,
        // 90 by default, whatever the file held.
        for (int i = 0; i < scene->cameraCount; ++i) scene->cameras[i].fov = fov;
    }
    const std::vector<uint32_t>& Draw(float frame = 0) {
        // RenderScene draws over the existing pixels, so any pixel it does not touch keeps its old
        // value.
        scene::RenderScene(*scene, context, pixels.data(), kW, kH, frame, false);
        return pixels;
    }
    // Pixels are stored row by row, kW per row.
    uint32_t At(int x, int y) const { return pixels[y * kW + x]; }
    int Count(uint32_t value) const {
        return static_cast<int>(std::count(pixels.begin(), pixels.end(), value));
    }

    std::unique_ptr<scene::Scene> scene = std::make_unique<scene::Scene>();
    scene::RasterContext context;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kW * kH, kBackground);
};

// Another material name lets a test use a material it adds later; an empty name gives faces with
// no material.
sw::Scene OneQuad(const std::string& material = "Red") {
    sw::Scene s;
    s.materials = {{"Red", 0xFF0000, false, "", ""}};
    s.meshes = {sw::Quad("Q", 0, 2, material)};
    s.cameras = {sw::Camera{}};
    return s;
}

TEST(SceneRenderer, DrawsAFlatQuadWhereItProjects) {
    Rig rig(OneQuad());
    rig.Draw();
    // G = 16: x from 12.8 to 19.2 (screen 12..19), y from 8.8 to 15.2 (8..15).
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Columns 12 up to but not including 19, and rows 8 up to but not including 15, are
            // red.
            const bool inside = x >= 12 && x < 19 && y >= 8 && y < 15;
            ASSERT_EQ(rig.At(x, y), inside ? 0xFF0000u : kBackground) << x << "," << y;
        }
    }
}

// The same frame drawn again through the same context, after a refill, must match the first image,
// so state kept in the context cannot change the result.
TEST(SceneRenderer, TheSamePoseTwiceGivesTheSameImage) {
    sw::Scene s = OneQuad();
    s.meshes.push_back(sw::Quad("Behind", 3, 6, ""));
    Rig rig(s);
    const std::vector<uint32_t> first = rig.Draw();
    for (int i = 0; i < 3; ++i) {
        // A refill is needed because RenderScene only draws over the frame.
        std::fill(rig.pixels.begin(), rig.pixels.end(), kBackground);
        EXPECT_EQ(rig.Draw(), first) << i;
    }
    EXPECT_EQ(rig.At(15, 11), 0xFF0000u);  // the near quad stays in front
    EXPECT_EQ(rig.At(10, 11), 0xFFFFFFu);  // the wide one behind shows around it
}

// Faces with no material are expected to be grey by their tilt. At 0 degrees they are white, 0xFF.
// At 41.4096 degrees, where the cosine is 0.75, they are 0.75 * 255 = 191 = 0xBF. At 60 degrees
// they are 0x7F, and 75 degrees also gives 0x7F, so the grey never drops below half.
TEST(SceneRenderer, FacesWithoutMaterialAreShadedByTheirAngle) {
    struct Case {
        float degrees;
        uint32_t expected;
    };
    for (const Case c :
         {Case{0, 0xFFFFFF}, Case{41.4096f, 0xBFBFBF}, Case{60, 0x7F7F7F}, Case{75, 0x7F7F7F}}) {
        sw::Scene s = OneQuad("");
        // Tilt the quad about the x axis.
        const float a = c.degrees * static_cast<float>(M_PI) / 180;
        for (auto& v : s.meshes[0].vertices) {
            const float y = v[1], z = v[2];
            // A rotation by a about the x axis: y' = y cos a - z sin a and z' = y sin a + z cos a,
            // with x unchanged.
            v[1] = y * std::cos(a) - z * std::sin(a);
            v[2] = y * std::sin(a) + z * std::cos(a);
        }
        Rig rig(s);
        rig.Draw();
        EXPECT_EQ(rig.At(15, 11), c.expected) << c.degrees;
    }
}

TEST(SceneRenderer, TexturedFacesAddressTexelsByPerspective) {
    sw::Scene s = OneQuad("Tex");
    s.materials.push_back({"Tex", 0, false, "coords.bmp", ""});
    Rig rig(s);
    rig.Draw();
    // u runs from 0 at the left to 1 at the right, the stored v from 0 at the
    // bottom to -1 at the top (wrapping to 255 and below).
    const uint32_t left = rig.At(12, 11), right = rig.At(18, 11);
    // The low byte is the texel column, so near the left edge it is small and near the right edge
    // it is large.
    EXPECT_LT(left & 0xFF, 40u);
    EXPECT_GT(right & 0xFF, 180u);
    const uint32_t top = rig.At(15, 8), bottom = rig.At(15, 14);
    // The second byte is the row: the top pixel's row is positive and below 256, and the bottom
    // pixel's row is larger.
    EXPECT_GT(top >> 8, 0u);
    EXPECT_LT(top >> 8, 0x100u);
    EXPECT_GT(bottom >> 8, top >> 8);

    // Coordinates of 1.5 wrap to the middle of the texture.
    sw::Scene w = s;
    // Every vertex gets u = 1.5 and v = -1.5, so the whole turns wrap away and the centre texel
    // lands near column and row 127.
    for (auto& uv : w.meshes[0].uv) uv = {1.5f, -1.5f};
    Rig wrapped(w);
    wrapped.Draw();
    const uint32_t middle = wrapped.At(15, 11);
    EXPECT_NEAR(static_cast<int>(middle & 0xFF), 127, 1);
    EXPECT_NEAR(static_cast<int>(middle >> 8), 127, 1);
}

// A triangle at height -1 runs from behind the camera to far ahead. Once clipped at the near
// plane, what remains must lie below the horizon and cover more than 10 pixels, and bit 0 of the
// face's clip value must be set.
TEST(SceneRenderer, TrianglesCrossingTheNearPlaneAreClipped) {
    sw::Scene s;
    sw::Mesh m;
    m.name = "Floor";
    m.vertices = {{-3, -20, -1}, {3, -20, -1}, {0, 30, -1}};  // from behind the camera to far ahead
    m.faces = {{0, 1, 2}};
    s.meshes = {m};
    s.cameras = {sw::Camera{}};
    Rig rig(s);
    rig.Draw();
    int lit = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (rig.At(x, y) == kBackground) continue;
            ++lit;
            EXPECT_GE(y, kH / 2) << "the floor lies below the horizon";
        }
    }
    EXPECT_GT(lit, 10);
    EXPECT_EQ(rig.scene->meshes[0].faces[0].clip & 1, 1);
}

TEST(SceneRenderer, LightsInFrontGlowAndLightsBehindDoNot) {
    sw::Scene s = OneQuad();
    s.meshes[0] = sw::Quad("Q", -5, 1, "Red");  // nearer than the light
    s.lights = {sw::Light{"Near", {-5, 0, 0}, 0xFFFFFF},
                sw::Light{"Behind", {0, -30, 0}, 0xFFFFFF}};
    Rig rig(s);
    rig.Draw();
    // The near light is in view; the light behind the camera is marked hidden.
    EXPECT_FALSE(rig.scene->lights[0].hidden);
    EXPECT_TRUE(rig.scene->lights[1].hidden);
    // Depth 10, offset -5: screen x 8, size 32 * 24 * 0.5 / 10 = 38.
    EXPECT_EQ(rig.scene->lights[0].sx, 8);
    EXPECT_EQ(rig.scene->lights[0].sy, 12);
    EXPECT_EQ(rig.At(8, 12), 0xFFFFFFu);  // the core saturates every channel
    // The glow reaches the frame corner, so the corner is no longer background.
    const uint32_t edge = rig.At(0, 0);
    EXPECT_NE(edge, kBackground);
    EXPECT_EQ(rig.At(15, 11), 0xFF0000u);  // the quad lies in front: nothing is added
}

// With the only mesh behind the camera, even a light in view adds nothing: every pixel stays
// background.
TEST(SceneRenderer, NoVisibleFaceDrawsNoGlowEither) {
    sw::Scene s = OneQuad();
    s.meshes[0] = sw::Quad("Q", -20, 1, "Red");  // behind the camera
    s.lights = {sw::Light{"L", {0, 0, 0}, 0xFFFFFF}};
    Rig rig(s);
    rig.Draw();
    EXPECT_EQ(rig.Count(kBackground), kW * kH);
}

TEST(SceneRenderer, PositionTracksMoveMeshesAndOriginTracksKeepFilePositions) {
    sw::Scene s = OneQuad();
    s.meshes[0].origin = {0, 0, 0};
    Rig still(s);
    const std::vector<uint32_t> reference = still.Draw();

    sw::Scene o = s;
    // With the origin at (1, 0, 1) and a position key at the same point, the mesh must draw
    // exactly as the still mesh does.
    o.meshes[0].origin = {1, 0, 1};
    o.nodes = {{0xB002, "Q", false, {}, {{0xB020, {{0, {1, 0, 1, 0}}}}}}};
    Rig atOrigin(o);
    EXPECT_EQ(atOrigin.Draw(0), reference);

    sw::Scene moved = s;
    // Position keys at x = 0 for frame 0 and x = -8 for frame 100: frame 0 matches the reference,
    // and frame 100 moves the quad left so pixel 3 turns red and the centre is clear.
    moved.nodes = {{0xB002, "Q", false, {}, {{0xB020, {{0, {0, 0, 0, 0}}, {100, {-8, 0, 0, 0}}}}}}};
    Rig rig(moved);
    rig.Draw(0);
    EXPECT_EQ(rig.pixels, reference);
    std::fill(rig.pixels.begin(), rig.pixels.end(), kBackground);
    rig.Draw(100);
    EXPECT_FLOAT_EQ(rig.scene->meshes[0].position[0], -8);
    EXPECT_EQ(rig.At(15, 11), kBackground);
    EXPECT_EQ(rig.At(3, 11), 0xFF0000u);
    // Outside the segment the pose stays.
    std::fill(rig.pixels.begin(), rig.pixels.end(), kBackground);
    // Frame 500 lies past the last key, so the position stays at -8.
    rig.Draw(500);
    EXPECT_FLOAT_EQ(rig.scene->meshes[0].position[0], -8);
}

TEST(SceneRenderer, RotationTracksTurnMeshes) {
    sw::Scene s = OneQuad();
    const float q = static_cast<float>(M_PI / 2);
    s.nodes = {{0xB002, "Q", false, {}, {{0xB021, {{0, {0, 0, 0, 1}}, {100, {q, 0, 0, 1}}}}}}};
    Rig rig(s);
    rig.Draw(50);
    // Halfway, 45 degrees about z.
    EXPECT_NEAR(rig.scene->meshes[0].rotation[0][0], std::cos(q / 2), 1e-5);
    // Row 0 of a 45 degree turn about z is (cos 45, -sin 45, 0), so entry [0][1] is -sin(q / 2).
    EXPECT_NEAR(rig.scene->meshes[0].rotation[0][1], -std::sin(q / 2), 1e-5);
    rig.Draw(100);  // at the last key no pair holds the frame: the matrix stays
    EXPECT_NEAR(rig.scene->meshes[0].rotation[0][0], std::cos(q / 2), 1e-5);
}

TEST(SceneRenderer, CameraTracksMoveTheView) {
    sw::Scene s = OneQuad();
    // The first camera node's keys move the camera to y = -20 by frame 100 and set the fov to 45.
    // The second node, with the same name, moves the target to z = 5.
    s.nodes = {
        {0xB003,
         "Camera01",
         false,
         {},
         {{0xB020, {{0, {0, -10, 0, 0}}, {100, {0, -20, 0, 0}}}}, {0xB023, {{0, {45, 0, 0, 0}}}}}},
        {0xB004, "Camera01", false, {}, {{0xB020, {{0, {0, 0, 5, 0}}}}}}};
    Rig rig(s);
    rig.Draw(100);
    EXPECT_FLOAT_EQ(rig.scene->cameras[0].position[1], -20);
    EXPECT_FLOAT_EQ(rig.scene->cameras[0].target[2], 5);
    EXPECT_FLOAT_EQ(rig.scene->cameras[0].fov, 45);
}

TEST(SceneRenderer, VerticalAndDegenerateViewsStillRender) {
    // Three targets give unusual view directions. The test only requires that drawing completes
    // and that every pixel is background or has a zero top byte.
    for (const sw::Vec3 target : {sw::Vec3{0, -10, -5}, sw::Vec3{0, -10, 0}, sw::Vec3{5, -10, 0}}) {
        sw::Scene s = OneQuad();
        s.cameras[0].target = target;
        Rig rig(s);
        rig.Draw();
        for (const uint32_t p : rig.pixels) EXPECT_TRUE(p == kBackground || p >> 24 == 0);
    }
}

TEST(SceneRenderer, AChangedFrameSizeGetsFreshBuffers) {
    Rig rig(OneQuad());
    rig.Draw();
    std::vector<uint32_t> small(8 * 6, kBackground);
    // An 8 x 6 frame is drawn through the same context. The context must then hold 48 depth
    // entries and one edge entry per row, all depth values zero after this call, and pixel (3, 2)
    // must be red.
    scene::RenderScene(*rig.scene, rig.context, small.data(), 8, 6, 0, true);
    EXPECT_EQ(rig.context.depth.size(), 48u);
    EXPECT_EQ(rig.context.edges.size(), 6u);
    EXPECT_TRUE(std::all_of(rig.context.depth.begin(), rig.context.depth.end(),
                            [](float d) { return d == 0; }));
    EXPECT_EQ(small[2 * 8 + 3], 0xFF0000u);
}

}  // namespace

namespace {

// A 320 x 240 frame of a scene through a fresh context, on the background.
std::vector<uint32_t> Frame(const sw::Scene& s) {
    const std::vector<uint8_t> bytes = sw::Write(s);
    // Each call makes its own scene and context, so the three frames share no state.
    auto sc = std::make_unique<scene::Scene>();
    EXPECT_EQ(scene::ReadScene(bytes.data(), bytes.size(), *sc, CoordinateTexture).status,
              scene::LoadStatus::kComplete);
    sc->cameras[0].fov = 90;
    scene::RasterContext context;
    std::vector<uint32_t> pixels(320 * 240, kBackground);
    scene::RenderScene(*sc, context, pixels.data(), 320, 240, 0, false);
    return pixels;
}

// 9,600 faces, far beyond the 4,096 a frame once held: the whole scene draws
// what its two halves draw on their own.
TEST(SceneRenderer, EveryFaceOfALargeSceneIsDrawn) {
    sw::Scene whole;
    whole.meshes = {sw::Grid("Grid", 80, 60, 0, 9, 6.5f)};
    whole.cameras = {sw::Camera{}};
    ASSERT_EQ(whole.meshes[0].faces.size(), 9600u);
    sw::Scene first = whole, second = whole;
    const auto& faces = whole.meshes[0].faces;
    // The first scene keeps faces 0 to 4799 and the second keeps the rest.
    first.meshes[0].faces.assign(faces.begin(), faces.begin() + 4800);
    second.meshes[0].faces.assign(faces.begin() + 4800, faces.end());

    const std::vector<uint32_t> all = Frame(whole), a = Frame(first), b = Frame(second);
    int covered = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        // Where the first half drew, the whole image must match it; elsewhere it must match the
        // second half, which may itself be background.
        const uint32_t either = a[i] != kBackground ? a[i] : b[i];
        ASSERT_EQ(all[i], either) << "pixel " << i % 320 << ", " << i / 320;
        covered += all[i] != kBackground;
    }
    // The grid covers 288 x 208 pixels of the frame.
    EXPECT_GT(covered, 280 * 200);
}

}  // namespace

namespace {

// The radix sort of the face list against a stable sort by key, on keys with
// ties, both zeros, negatives, infinities and not-a-number (farthest).
TEST(SceneRenderer, FacesSortNearestFirstAndTiesKeepSceneOrder) {
    std::mt19937 random(3);
    const float special[] = {0.0f, -0.0f, NAN, INFINITY, -INFINITY, -1.5f, 1e-30f, -3e8f};
    std::vector<scene::Face> faces(3000);
    scene::RasterContext ctx;
    ctx.faces.resize(faces.size());
    ctx.sortScratch.resize(faces.size());
    ctx.faceCount = faces.size();
    for (size_t i = 0; i < faces.size(); ++i) {
        // Four in ten keys are special values, three in ten are non-positive multiples of 1/8 that
        // tie often, and the rest lie between -0.001 and about 0.0029.
        const uint32_t pick = random() % 10;
        const float key = pick < 4   ? special[random() % 8]
                          : pick < 7 ? -static_cast<float>(random() % 20) / 8
                                     : std::ldexp(static_cast<float>(random()), -40) - 0.001f;
        ctx.faces[i] = {key, 0, &faces[i], nullptr};
    }
    std::vector<scene::SortedFace> expected(ctx.faces.begin(), ctx.faces.end());
    // NaN keys count as farthest, so the reference treats them as +infinity; 0 and -0 compare
    // equal under <, so those ties must keep scene order.
    for (auto& f : expected)
        if (std::isnan(f.key)) f.key = INFINITY;
    std::stable_sort(
        expected.begin(), expected.end(),
        [](const scene::SortedFace& a, const scene::SortedFace& b) { return a.key < b.key; });
    // SortFaces works on ctx.faces using ctx.sortScratch, both sized to the 3000 entries of
    // faceCount.
    scene::SortFaces(ctx);
    // The order is compared by face pointer, so among equal keys each face must sit at its
    // original place.
    for (size_t i = 0; i < faces.size(); ++i) ASSERT_EQ(ctx.faces[i].face, expected[i].face) << i;
}

}  // namespace

namespace {

// The texel address against its plain form: coordinates in the texture and
// far beyond it, halves (which round to even), both signs, and values that
// are no numbers.
TEST(SceneRenderer, TexelAddressesAreThoseOfThePlainForm) {
    std::mt19937 random(4);
    std::uniform_real_distribution<float> near(-3, 3), far(-1e9f, 1e9f);
    const float special[] = {0.5f / 255, 1.5f / 255, 2.5f / 255, -0.5f / 255, 1.0f, 1.5f,
                             1e30f,      -1e30f,     INFINITY,   NAN,         0.0f, 1e-40f};
    // 200,000 cases must give the same address from TexelAddress and TexelAddressPlain.
    for (int i = 0; i < 200000; ++i) {
        // One case in five takes a special rz; the others fall within plus or minus 3/64.
        const float rz = i % 5 == 0 ? special[random() % 12] : std::ldexp(near(random), -6);
        // Every third case uz is a special value times rz, so dividing by rz gives that value
        // back. Otherwise uz is rz times a near value, or a far one when i is a multiple of 7.
        const float uz = i % 3 == 0 ? special[random() % 12] * rz : (i % 7 ? near : far)(random)*rz;
        // A special vz is not multiplied by rz, so its quotient can be very large or not a number.
        const float vz = i % 4 == 0 ? special[random() % 12] : near(random) * rz;
        ASSERT_EQ(scene::TexelAddress(uz, vz, rz), scene::TexelAddressPlain(uz, vz, rz))
            << uz << " " << vz << " " << rz;
    }
}

}  // namespace
