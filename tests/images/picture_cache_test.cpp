// The loader's picture cache: shared decodes, files that change, the bound.
#include "player/images/picture_cache.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "player/images/image_loader.h"
#include "player/sequence/block_file.h"
#include "plugin_interface/plugin_interface.h"
#include "tests/images/test_support.h"

namespace {

using namespace fixtures;

// Only the name and width vary. The source is 0, the flags are scale and the height is 4.
PictureKey Key(const std::string& name, int32_t width = 4) {
    return PictureKey{0, name, LOAD_IMAGE_SCALE, width, 4};
}

TEST(PictureCache, KeepsWithinItsLimitDroppingTheLeastRecentlyUsed) {
    // The limit is 300 bytes, so the three 100-byte entries below fill it exactly.
    PictureCache cache(300);
    const PictureStamp stamp{1, 2, 3, 4, 5, 0, 3};
    const std::vector<uint8_t> a(100, 'a'), b(100, 'b'), c(100, 'c'), d(100, 'd');
    cache.Keep(Key("a"), stamp, a.data(), a.size());
    cache.Keep(Key("b"), stamp, b.data(), b.size());
    cache.Keep(Key("c"), stamp, c.data(), c.size());
    std::vector<uint8_t> out(100);
    // A successful fetch copies the kept bytes out and makes the entry the most recently used.
    ASSERT_TRUE(cache.Fetch(Key("a"), stamp, out.data(), out.size()));  // a is now the newest
    EXPECT_EQ(out, a);
    // d needs 100 more bytes than the limit allows. Since a was just fetched, b is the least
    // recently used and is the one dropped.
    cache.Keep(Key("d"), stamp, d.data(), d.size());  // b goes
    EXPECT_FALSE(cache.Fetch(Key("b"), stamp, out.data(), out.size()));
    for (const char* name : {"a", "c", "d"})
        EXPECT_TRUE(cache.Fetch(Key(name), stamp, out.data(), 100));
    EXPECT_EQ(cache.Counts().bytes, 300u);
    EXPECT_EQ(cache.Counts().entries, 3u);

    // Alone over the limit: not kept, nothing else dropped for it.
    const std::vector<uint8_t> big(301, 'x');
    cache.Keep(Key("big"), stamp, big.data(), big.size());
    EXPECT_EQ(cache.Counts().entries, 3u);
    // A smaller limit drops the oldest at once.
    cache.SetLimit(150);
    // d was fetched last in the loop, so with room for a single 100-byte entry only d remains.
    EXPECT_EQ(cache.Counts().entries, 1u);
    EXPECT_TRUE(cache.Fetch(Key("d"), stamp, out.data(), 100));
}

TEST(PictureCache, AnotherStampSizeOrKeyIsNotServed) {
    PictureCache cache;
    const PictureStamp stamp{1, 2, 3, 4, 5, 0, 3};
    const std::vector<uint8_t> data(64, 7);
    std::vector<uint8_t> out(64, 0);
    cache.Keep(Key("p"), stamp, data.data(), data.size());
    // Width 8 instead of 4 makes a different key, so this misses.
    EXPECT_FALSE(cache.Fetch(Key("p", 8), stamp, out.data(), out.size()));  // another size
    PictureKey otherSource = Key("p");
    otherSource.sourceId = 9;
    EXPECT_FALSE(cache.Fetch(otherSource, stamp, out.data(), out.size()));
    // A fetch whose length differs from the kept one fails and also drops that entry, so the count
    // falls to 0.
    EXPECT_FALSE(cache.Fetch(Key("p"), stamp, out.data(), 32));  // another length
    EXPECT_EQ(cache.Counts().entries, 0u);                       // and the entry went
    cache.Keep(Key("p"), stamp, data.data(), data.size());
    PictureStamp touched = stamp;
    touched.modifiedNs += 1;
    // A stamp that differs only in modifiedNs misses, and out is not written.
    EXPECT_FALSE(cache.Fetch(Key("p"), touched, out.data(), out.size()));
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0));
    cache.Keep(Key("Dir/P.bmp"), stamp, data.data(), data.size());
    // Forget matches the name ignoring case, so "Dir/P.bmp" goes.
    cache.Forget("dir/p.BMP");
    EXPECT_EQ(cache.Counts().entries, 0u);
}

class LoaderCacheTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(testing::TempDir()) /
               ("cw_picture_cache_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // The loader's cache is cleared before and after each test, so hit counts start at 0 and
        // no picture kept by another test is served.
        LoaderPictureCache().Clear();
    }
    void TearDown() override {
        SetCurrentPictureSource(nullptr);
        LoaderPictureCache().Clear();
        std::filesystem::remove_all(dir_);
    }
    std::string Put(const std::string& name, const Bytes& bytes) {
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    // Replaces the file as an editor saves it: a new file renamed over the old.
    void Replace(const std::string& path, const Bytes& bytes) {
        // Writing under a new name and renaming it over the path gives a new file rather than new
        // contents in the old one.
        ASSERT_TRUE(WriteFile(path + ".new", bytes));
        std::filesystem::rename(path + ".new", path);
    }
    Pixels Load(const std::string& name, int32_t w, int32_t h, int32_t flags = LOAD_IMAGE_SCALE) {
        Pixels dest(static_cast<size_t>(w) * h, 0xDEADBEEF);
        EXPECT_EQ(LoadImage(dest.data(), w, h, name.c_str(), flags), LOAD_IMAGE_OK);
        return dest;
    }
    uint64_t Hits() const { return LoaderPictureCache().Counts().hits; }

    std::filesystem::path dir_;
};

TEST_F(LoaderCacheTest, TheSamePictureAtTheSameSizeIsDecodedOnce) {
    const Pixels picture = Pattern(64, 48);
    const std::string path = Put("p.bmp", Bmp24(64, 48, picture).Build());
    // The first load decodes and keeps the picture; the identical second load is a hit.
    const Pixels first = Load(path, 32, 24);
    EXPECT_EQ(Hits(), 0u);
    EXPECT_EQ(Load(path, 32, 24), first);
    EXPECT_EQ(Hits(), 1u);
    // Other sizes and flags are their own entries, each as the loader makes it.
    EXPECT_EQ(Load(path, 64, 48), picture);
    const Pixels grey = Load(path, 32, 24, LOAD_IMAGE_SCALE | LOAD_IMAGE_GREY);
    EXPECT_NE(grey, first);
    EXPECT_EQ(Load(path, 32, 24, LOAD_IMAGE_SCALE | LOAD_IMAGE_GREY), grey);
    // Crop with or without scale is the same picture.
    const Pixels cropped = Load(path, 32, 24, LOAD_IMAGE_CROP);
    EXPECT_EQ(Load(path, 32, 24, LOAD_IMAGE_CROP | LOAD_IMAGE_SCALE), cropped);
    // Three hits: the repeated scale load, the repeated grey load, and crop plus scale after crop.
    EXPECT_EQ(Hits(), 3u);
    EXPECT_EQ(LoaderPictureCache().Counts().entries, 4u);
    // Worked total: two 32x24 colour entries at 4 bytes a pixel (3072 each), 64x48 at 4 bytes
    // (12288) and 32x24 grey at 1 byte (768), making 19200 bytes.
    EXPECT_EQ(LoaderPictureCache().Counts().bytes, (32 * 24 * 4) * 2 + 64 * 48 * 4 + 32 * 24);
}

TEST_F(LoaderCacheTest, APictureChangedOnDiskIsReadAgain) {
    const Pixels red(16, 0xFF0000), blue(16, 0x0000FF), green(64, 0x00FF00);
    const std::string path = Put("p.bmp", Bmp24(4, 4, red).Build());
    EXPECT_EQ(Load(path, 4, 4), red);
    Replace(path, Bmp24(4, 4, blue).Build());  // the same size, another file
    EXPECT_EQ(Load(path, 4, 4), blue);
    ASSERT_TRUE(WriteFile(path, Bmp24(8, 8, green).Build()));  // rewritten in place, larger
    // The larger 8x8 solid green file scaled to 4x4 is still solid green.
    EXPECT_EQ(Load(path, 4, 4), Pixels(16, 0x00FF00));
    // None of these loads was served from the cache, even the replacement at the same size.
    EXPECT_EQ(Hits(), 0u);
    // Written in place at the same size within the file system's time step:
    // the caller that knows says so.
    ASSERT_TRUE(WriteFile(path, Bmp24(8, 8, Pixels(64, 0x123456)).Build()));
    // Tells the cache the file changed, so the next load reads it again rather than serving the
    // kept copy.
    PictureChanged(path.c_str());
    EXPECT_EQ(Load(path, 4, 4), Pixels(16, 0x123456));
    // A picture that is gone is gone, whatever was kept.
    std::filesystem::remove(path);
    Pixels dest(16);
    EXPECT_EQ(LoadImage(dest.data(), 4, 4, path.c_str(), LOAD_IMAGE_SCALE), LOAD_IMAGE_NOT_OPENED);
}

TEST_F(LoaderCacheTest, EmbeddedPicturesAreKeptPerSequenceFile) {
    // Builds a sequence holding one 4x4 picture named pic.bmp in the given colour.
    auto writeSequence = [&](const std::string& file, const Pixels& pixels) {
        const std::string path = (dir_ / file).string();
        TBlockFile out;
        EXPECT_EQ(out.OpenWrite(path.c_str()), 1);
        TBlockFile::Add(new THeaderBlock(&out));
        auto* block = new TDataBlock(&out);
        std::snprintf(block->name, sizeof block->name, "%s", "pic.bmp");
        block->data = Bmp24(4, 4, pixels).Build();
        block->dataLength = static_cast<int32_t>(block->data.size());
        block->hasData = true;
        TBlockFile::Add(block);
        EXPECT_NE(out.WriteAll(), 0);
        return path;
    };
    const Pixels red(16, 0xFF0000), blue(16, 0x0000FF);
    TBlockFile first, second;
    ASSERT_EQ(first.OpenRead(writeSequence("a.cwk", red).c_str()), 1);
    ASSERT_EQ(first.ReadDirectory(), 1);
    ASSERT_EQ(second.OpenRead(writeSequence("b.cwk", blue).c_str()), 1);
    ASSERT_EQ(second.ReadDirectory(), 1);
    // The first round misses in both sources and the second hits in both. The same name in two
    // sequences therefore stays two separate entries.
    for (int round = 0; round < 2; ++round) {
        SetCurrentPictureSource(&first);
        EXPECT_EQ(Load("pic.bmp", 4, 4), red);
        SetCurrentPictureSource(&second);
        EXPECT_EQ(Load("PIC.BMP", 4, 4), blue);
    }
    EXPECT_EQ(Hits(), 2u);
    // Without a source the name is looked for on disk, where there is none.
    SetCurrentPictureSource(nullptr);
    Pixels dest(16);
    // pic.bmp exists only inside the sequences, so with no source it is not opened despite the two
    // kept entries.
    EXPECT_EQ(LoadImage(dest.data(), 4, 4, "pic.bmp", LOAD_IMAGE_SCALE), LOAD_IMAGE_NOT_OPENED);
}

}  // namespace
