/*
 * Writes sample block files through TBlockFile and reads them back, checking exact header bytes,
 * that header, data and effect blocks round-trip, that a hand-built effect block without packing
 * still reads, and how a damaged directory stops the scan and records where and why in
 * file.damage. Writing goes in three steps: blocks are built against an open file, handed to
 * TBlockFile::Add, then written together by WriteAll. Reading needs OpenRead, then ReadDirectory,
 * then FindFirst, FindNext or FindData, and only then Read on a found block. Message boxes are
 * captured by a recorder while a ScopedMessageBoxes is alive.
 */
#include "player/sequence/block_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/ui/message_box.h"

namespace {

// The same name always gives the same path in the test temporary folder, so a test's file replaces
// the one left by an earlier run.
std::string TempPath(const std::string& name) {
    return testing::TempDir() + "block_" + name;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or truncates the file and writes the bytes exactly as given, with nothing added.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Appends w as four bytes, lowest first; for example 332 (0x14C) becomes 0x4C, 0x01, 0, 0.
void PutWord(std::vector<uint8_t>& v, int32_t w) {
    for (int k = 0; k < 4; ++k)
        v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * k)));
}

// Settings byte i holds i * 7 kept to its low byte, so index 5 holds 35 and index 40 holds 280 -
// 256 = 24. The block is only built here; the caller passes it to TBlockFile::Add.
TEffectBlock* MakeEffect(TBlockFile* file, int32_t settingsSize, int32_t track) {
    auto* e = new TEffectBlock(file);
    std::strcpy(e->info.name, "Static Background");
    std::strcpy(e->info.category, "Default");
    e->info.settingsSize = settingsSize;
    e->info.layoutTag = 256;
    e->info.pictureSlots = 1;
    e->start = 10;
    e->end = 99;
    e->opacity = 128;
    e->blendMode = 2;
    e->trackNumber = track;
    e->settings.assign(static_cast<size_t>(settingsSize), 0);
    for (int32_t i = 0; i < settingsSize; ++i)
        e->settings[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
    return e;
}

// Writes header, a data block and an effect block; returns the path.
std::string WriteSample(const std::string& name) {
    const std::string path = TempPath(name);
    TBlockFile file;
    // OpenWrite must succeed before blocks are built against &file and added.
    EXPECT_EQ(file.OpenWrite(path.c_str()), 1);
    auto* header = new THeaderBlock(&file);
    header->trackCount = 6;
    header->rate = 0.125f;
    TBlockFile::Add(header);
    auto* data = new TDataBlock(&file);
    std::strcpy(data->name, "C:\\pics\\Sky.bmp");
    data->data = {1, 2, 3, 4, 5};
    data->hasData = true;
    TBlockFile::Add(data);
    TBlockFile::Add(MakeEffect(&file, 276, -1));
    // The blocks are written in the order they were added: header, data, then effect, which the
    // truncation test below relies on.
    EXPECT_NE(file.WriteAll(), 0);
    file.Close();
    return path;
}

// No Close is called; the file is finished when it is destroyed at the end of the inner block,
// before its bytes are read.
TEST(BlockFile, HeaderBlockBytesAreExact) {
    const std::string path = TempPath("header");
    {
        TBlockFile file;
        ASSERT_EQ(file.OpenWrite(path.c_str()), 1);
        auto* header = new THeaderBlock(&file);
        header->trackCount = 4;
        TBlockFile::Add(header);
        ASSERT_NE(file.WriteAll(), 0);
    }
    // The file holds just this one header block, so any change to the header's layout or defaults
    // changes these bytes.
    const std::vector<uint8_t> expected = {1, 0, 0, 0, 24, 0, 0, 0, 4, 0, 0,    0,
                                           0, 0, 0, 0, 4,  0, 0, 0, 0, 0, 0x80, 0x3D};
    EXPECT_EQ(FileBytes(path), expected);
}

TEST(BlockFile, WritesAndReadsEveryKind) {
    const std::string path = WriteSample("all");
    TBlockFile file;
    ASSERT_EQ(file.OpenRead(path.c_str()), 1);
    ASSERT_EQ(file.ReadDirectory(), 1);

    // FindFirst gives the block that ReadDirectory listed; its fields hold the stored values only
    // after Read.
    auto* header = static_cast<THeaderBlock*>(file.FindFirst(kHeaderBlock));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header->Read(), 0);
    // WriteSample never sets version, so 4 comes from the block file itself.
    EXPECT_EQ(header->version, 4);
    EXPECT_EQ(header->trackCount, 6);
    EXPECT_EQ(header->rate, 0.125f);

    auto* effect = static_cast<TEffectBlock*>(file.FindFirst(kEffectBlock));
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->Read(), 1);
    EXPECT_STREQ(effect->info.name, "Static Background");
    EXPECT_EQ(effect->info.settingsSize, 276);
    EXPECT_EQ(effect->start, 10);
    EXPECT_EQ(effect->end, 99);
    EXPECT_EQ(effect->opacity, 128);
    EXPECT_EQ(effect->blendMode, 2);
    EXPECT_EQ(effect->trackNumber, -1);
    ASSERT_EQ(effect->settings.size(), 276u);
    // MakeEffect stored 5 * 7 at index 5.
    EXPECT_EQ(effect->settings[5], 35);
    // FindNext continues from the FindFirst above; WriteSample adds only one effect block.
    EXPECT_EQ(file.FindNext(kEffectBlock), nullptr);

    // Names match without regard to case; the stream stands at the bytes.
    FoundData found;
    ASSERT_TRUE(file.FindData("c:\\PICS\\sky.BMP", &found));
    EXPECT_EQ(found.dataLength, 5);
    uint8_t bytes[5] = {};
    // The stream is read with fread directly; its next five bytes are the data block's contents 1
    // to 5.
    ASSERT_EQ(fread(bytes, 5, 1, found.stream), 1u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 5);
    // Only the whole stored path matches, not its last part.
    EXPECT_FALSE(file.FindData("sky.bmp", &found));
}

TEST(BlockFile, ReadsTheUnpackedEffectForm) {
    const std::string path = TempPath("unpacked");
    std::vector<uint8_t> bytes;
    const int32_t settingsSize = 16;
    PutWord(bytes, 3);
    // The size counts the 8-byte block header, the 308-byte description and the settings: 8 + 308
    // + 16 = 332.
    PutWord(bytes, 8 + 308 + settingsSize);
    // The first 280 description bytes: name at 0, category at 128, settings size at 260.
    std::vector<uint8_t> info(280, 0);
    std::memcpy(info.data(), "Slidewipe", 9);
    std::memcpy(info.data() + 128, "Fader", 5);
    info[260] = settingsSize;
    info[269] = 1;  // layout tag 256
    bytes.insert(bytes.end(), info.begin(), info.end());
    // Seven words complete the 308 bytes; the first two come back as start and end and the last as
    // the track.
    for (int32_t w : {100, 119, 1, 255, 0, 1, 0}) PutWord(bytes, w);
    // Settings bytes 1 to 16 follow the description directly, not packed.
    for (int32_t i = 0; i < settingsSize; ++i) bytes.push_back(static_cast<uint8_t>(i + 1));
    WriteBytes(path, bytes);

    TBlockFile file;
    ASSERT_EQ(file.OpenRead(path.c_str()), 1);
    ASSERT_EQ(file.ReadDirectory(), 1);
    auto* effect = static_cast<TEffectBlock*>(file.FindFirst(kEffectBlock));
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->Read(), 1);
    EXPECT_STREQ(effect->info.name, "Slidewipe");
    EXPECT_EQ(effect->start, 100);
    EXPECT_EQ(effect->end, 119);
    EXPECT_EQ(effect->trackNumber, 0);
    EXPECT_EQ(effect->settings,
              std::vector<uint8_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST(BlockFile, DamagedDirectoriesEndTheScanAndSayWhere) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int blocks;
        int64_t damagedAt;  // -1: whole
        std::string cause;
    };
    std::vector<uint8_t> header = {1, 0, 0, 0, 24, 0, 0, 0, 4, 0, 0,    0,
                                   0, 0, 0, 0, 4,  0, 0, 0, 0, 0, 0x80, 0x3D};
    auto with = [&](std::vector<uint8_t> tail) {
        std::vector<uint8_t> v = header;
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    // Damage after the 24-byte header block is reported at offset 24 with that one block kept; for
    // "size past the end", 10 bytes follow offset 24 against a stated 100. A whole or empty file
    // reports offset -1 and no cause.
    const std::vector<Case> cases = {
        {"unknown first kind", {2, 0, 0, 0, 8, 0, 0, 0}, 0, 0, "a block of unknown kind 2"},
        {"unknown later kind", with({9, 0, 0, 0, 8, 0, 0, 0}), 1, 24, "a block of unknown kind 9"},
        {"size past the end", with({3, 0, 0, 0, 100, 0, 0, 0, 0xFF, 0xFF}), 1, 24,
         "a block of 100 bytes, of which the file holds 10"},
        {"negative size", with({4, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF}), 1, 24,
         "a block of size -16, smaller than its own header"},
        {"size 0", with({3, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}), 1, 24, "a block of size 0"},
        {"size below the header", with({4, 0, 0, 0, 4, 0, 0, 0}), 1, 24,
         "a block of size 4, smaller than its own header"},
        {"cut inside a block header", with({1, 2, 3}), 1, 24,
         "the file ends inside a block header"},
        {"whole", header, 1, -1, ""},
        {"empty file", {}, 0, -1, ""},
    };
    // Every case writes the same path, replacing the previous case's file.
    for (const Case& c : cases) {
        const std::string path = TempPath("damaged");
        WriteBytes(path, c.bytes);
        TBlockFile file;
        ASSERT_EQ(file.OpenRead(path.c_str()), 1);
        // ReadDirectory returns 0 when it records damage and 1 otherwise, an empty file included.
        EXPECT_EQ(file.ReadDirectory(), c.damagedAt < 0 ? 1 : 0) << c.name;
        EXPECT_EQ(file.damage.offset, c.damagedAt) << c.name;
        EXPECT_EQ(file.damage.cause, c.cause) << c.name;
        int blocks = 0;
        // Counts the blocks ReadDirectory linked through firstBlock and next.
        for (TBlock* b = file.firstBlock; b; b = b->next) ++blocks;
        EXPECT_EQ(blocks, c.blocks) << c.name;
    }
}

TEST(BlockFile, EmbeddedFilesBeforeTheDamageKeepTheirNames) {
    const std::string path = WriteSample("cut");
    std::vector<uint8_t> bytes = FileBytes(path);
    // Removing 5 bytes shortens only the effect block, which WriteSample writes last; the header
    // and data blocks before it stay whole.
    bytes.resize(bytes.size() - 5);  // into the effect block after the data block
    WriteBytes(path, bytes);
    TBlockFile file;
    ASSERT_EQ(file.OpenRead(path.c_str()), 1);
    EXPECT_EQ(file.ReadDirectory(), 0);
    FoundData found;
    // The data block stays findable by name although ReadDirectory reported damage; the cut effect
    // block is not listed at all.
    ASSERT_TRUE(file.FindData("c:\\pics\\sky.bmp", &found));
    EXPECT_EQ(found.dataLength, 5);
    EXPECT_EQ(file.FindFirst(kEffectBlock), nullptr);
}

TEST(BlockFile, EffectBlocksThatDoNotHoldTheirSettingsAreRefused) {
    // The unpacked form claims far more settings than the block holds.
    const std::string path = TempPath("claim_unpacked");
    std::vector<uint8_t> block;
    PutWord(block, 3);
    // The block itself holds only 4 bytes of settings after the 308-byte description.
    PutWord(block, 8 + 308 + 4);
    std::vector<uint8_t> info(280, 0);
    info[260] = 0x00;
    info[261] = 0x10;  // claims 4096 bytes of settings
    block.insert(block.end(), info.begin(), info.end());
    // Seven words finish the description; the extra word supplies the 4 settings bytes the size
    // allows.
    for (int k = 0; k < 7; ++k) PutWord(block, 0);
    PutWord(block, 0);
    WriteBytes(path, block);
    TBlockFile file;
    ASSERT_EQ(file.OpenRead(path.c_str()), 1);
    // The block's size agrees with the bytes present, so the directory accepts it and the refusal
    // comes from Read.
    ASSERT_EQ(file.ReadDirectory(), 1);
    auto* effect = static_cast<TEffectBlock*>(file.FindFirst(kEffectBlock));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Read(), 0);
}

TEST(BlockFile, BlocksWithoutOwnerAreDroppedWithANotice) {
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    // A header built with no file cannot be added; Add shows one box with this text instead.
    TBlockFile::Add(new THeaderBlock(nullptr));
    ASSERT_EQ(boxes.entries.size(), 1u);
    EXPECT_EQ(boxes.entries[0].text, "Could not add block!");
}

}  // namespace
