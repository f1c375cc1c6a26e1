/*
 * Saves TSequence timelines with Save and loads them back with Load, against a plug-in manager
 * that has scanned three test plug-ins linked into a per-test folder. A .cws name gives the plain
 * form and .cwk, in either case, the compiled form, which also stores the picture files named in
 * the effects' settings and writes a listing beside the file. The tests check what loads back, the
 * questions and errors shown through the recorded message boxes, and which blocks survive each
 * kind of damage. They also check that a failed save leaves the old file as it was, and that
 * hostile positions load sorted and apart.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/ui/message_box.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/block_file.h"
#include "player/sequence/lz_pack.h"
#include "player/sequence/sequence.h"

namespace fs = std::filesystem;

namespace {

// Offsets in the test plug-ins' settings.
constexpr int kPictureSlot = 8;
// The single-file path starts 256 bytes after the picture path at byte 8; only the single_slot
// plug-in is given one here.
constexpr int kSingleSlot = 8 + 256;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SequenceFileTest : public testing::Test {
protected:
    // Each test gets its own folder named after it, emptied first so files from an earlier run
    // cannot change what Scan finds.
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) /
               ("seqfile_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "plugins");
        // Symbolic links to the built libraries, so the folder holds exactly these three plug-ins.
        for (const auto& [folder, name] :
             std::vector<std::pair<std::string, std::string>>{{TEST_PLUGIN_DIR, "good_effect.so"},
                                                              {TEST_PLUGIN_DIR, "good_fader.so"},
                                                              {EXTRA_PLUGIN_DIR, "single_slot.so"}})
            fs::create_symlink(folder + name, dir_ / "plugins" / name);
        // Scan is given the folder with a trailing slash; the plug-in indices used below follow
        // the manager's order after this scan.
        manager_.Scan((dir_ / "plugins").string() + "/", nullptr);
        ASSERT_EQ(manager_.count, 3);
        // Loaded sequences below also start with four tracks, so their track counts can be
        // compared.
        for (int i = 0; i < 4; ++i) sequence_.AppendTrack();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // trackIndex 0 is the first track, at stored index -1. BindPlugin is called before positions
    // are set, and Fit only after the effect is linked into the track.
    TEffect* AddEffect(int trackIndex, int pluginIndex, int32_t start, int32_t end) {
        TTrack* track = sequence_.TrackAtStoredIndex(trackIndex - 1);
        auto* e = new TEffect(track);
        e->BindPlugin(&manager_, pluginIndex);
        e->start = start;
        e->end = end;
        e->InsertAfter(track->EffectBefore(start));
        e->Fit();
        return e;
    }
    char* Slot(TEffect* e, int offset) { return reinterpret_cast<char*>(e->settings) + offset; }
    std::string PathOf(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
    RecordingMessageBoxes boxes_;
    // scope_ is declared after boxes_, so the recorder is built before the scope takes it and
    // destroyed after the scope ends.
    ScopedMessageBoxes scope_{&boxes_};
    TPluginManager manager_;
    TSequence sequence_;
};

TEST_F(SequenceFileTest, PlainAndCompiledFormsLoadBackTheSameTimeline) {
    sequence_.rate = 0.125f;
    // Two more tracks make six, more than the four a new loaded sequence starts with, so the
    // loaded count shows the file's header was used.
    sequence_.AppendTrack();
    sequence_.AppendTrack();
    TEffect* a = AddEffect(0, 0, 10, 99);
    a->opacity = 128;
    a->blendMode = 3;
    // Copies the seven letters and the terminating zero into the picture slot.
    std::memcpy(Slot(a, kPictureSlot), "sky.bmp", 8);
    TEffect* f = AddEffect(0, 1, 100, 119);
    f->enabled = 0;
    // Track 5 is stored index 4, the last of the six tracks.
    TEffect* b = AddEffect(5, 0, 0, 40);
    a->initialised = 1;  // saving releases live instances
    a->needsInit = 0;

    std::ofstream(PathOf("sky.bmp"), std::ios::binary) << "BMpicture";
    const fs::path oldDirectory = fs::current_path();
    // Save looks up the relative picture name in the working folder, so that folder is switched to
    // dir_ and restored after the loop.
    fs::current_path(dir_);
    for (const char* name : {"plain.cws", "compiled.CWK"}) {
        ASSERT_EQ(sequence_.Save(PathOf(name).c_str()), 1) << name;
        // After saving, no block file stays attached, and the live instance is marked to be
        // initialised again.
        EXPECT_EQ(sequence_.blockFile, nullptr);
        EXPECT_EQ(a->initialised, 0);
        EXPECT_EQ(a->needsInit, 1);

        TSequence loaded;
        for (int i = 0; i < 4; ++i) loaded.AppendTrack();
        // The four starting tracks become the file's six.
        ASSERT_EQ(loaded.Load(PathOf(name).c_str(), &manager_), 1) << name;
        EXPECT_EQ(loaded.trackCount, 6);
        EXPECT_EQ(loaded.rate, 0.125f);
        TEffect* la = loaded.firstTrack->firstEffect;
        ASSERT_NE(la, nullptr);
        EXPECT_EQ(la->start, 10);
        EXPECT_EQ(la->end, 99);
        EXPECT_EQ(la->opacity, 128);
        EXPECT_EQ(la->blendMode, 3);
        EXPECT_EQ(la->plugin, manager_.At(0));
        // On load changed is set and reserved cleared.
        EXPECT_EQ(la->settings->changed, 1);
        EXPECT_EQ(la->settings->reserved, 0);
        // The other 272 bytes of the 280-byte settings round-trip unchanged, picture name
        // included.
        EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(la->settings) + 8,
                              reinterpret_cast<char*>(a->settings) + 8, 272),
                  0);
        ASSERT_NE(la->next, nullptr);
        EXPECT_EQ(la->next->plugin, manager_.At(1));
        EXPECT_EQ(la->next->enabled, 0);
        TEffect* lb = loaded.LastTrack()->firstEffect;
        ASSERT_NE(lb, nullptr);
        EXPECT_EQ(lb->end, b->end);
        // The compiled form carries the picture; the plain one does not.
        FoundData found;
        // Only the compiled form stores the picture, and FindData matches its name regardless of
        // case.
        EXPECT_EQ(loaded.blockFile->FindData("SKY.BMP", &found),
                  std::string(name) == "compiled.CWK");
    }
    fs::current_path(oldDirectory);
    // Neither saving nor loading showed any message.
    EXPECT_TRUE(boxes_.entries.empty());
}

TEST_F(SequenceFileTest, CompiledFormEmbedsPicturesAndRedirectsSingleFiles) {
    // Plug-in 2 has the single-file slot; the picture is named by its full path.
    TEffect* scene = AddEffect(0, 2, 0, 50);
    const std::string picture = PathOf("sky.bmp");
    std::ofstream(picture, std::ios::binary) << "BM123";
    std::strcpy(Slot(scene, kPictureSlot), picture.c_str());
    std::strcpy(Slot(scene, kSingleSlot), "scenes\\city.3ds");
    TEffect* missing = AddEffect(1, 0, 0, 50);
    // A picture that does not exist cannot be stored; Save still returns 1, after one message.
    std::strcpy(Slot(missing, kPictureSlot), "nowhere/gone.jpg");

    const std::string path = PathOf("demo.cwk");
    ASSERT_EQ(sequence_.Save(path.c_str()), 1);
    ASSERT_EQ(boxes_.entries.size(), 1u);
    EXPECT_EQ(boxes_.entries[0].text, "Unable to store file:nowhere/gone.jpg");
    // One line per path with its kind; a stored file adds a Stored line, and a single file a
    // Resolved line with the path written into the file, here ../data/city.3ds for
    // scenes\\city.3ds.
    EXPECT_EQ(ReadText(path + ".txt"),
              picture + "  [picture] \n" + "scenes\\city.3ds  [single] \n" + "Stored. \n" +
                  "Resolved to: ../data/city.3ds\n" + "nowhere/gone.jpg  [picture] \n");
    // The effect keeps its own path; the stored copy is redirected.
    EXPECT_STREQ(Slot(scene, kSingleSlot), "scenes\\city.3ds");
    TSequence loaded;
    for (int i = 0; i < 4; ++i) loaded.AppendTrack();
    ASSERT_EQ(loaded.Load(path.c_str(), &manager_), 1);
    // Only the loaded copy carries the redirected path.
    EXPECT_STREQ(reinterpret_cast<char*>(loaded.firstTrack->firstEffect->settings) + kSingleSlot,
                 "../data/city.3ds");
    FoundData found;
    // The picture is found under the full path it was saved from, and the stream stands at its
    // bytes.
    ASSERT_TRUE(loaded.blockFile->FindData(picture.c_str(), &found));
    // bytes has room for a terminating zero, so STREQ reads just the five bytes.
    char bytes[6] = {};
    ASSERT_EQ(fread(bytes, 5, 1, found.stream), 1u);
    EXPECT_STREQ(bytes, "BM123");
}

TEST_F(SequenceFileTest, SavingAsksBeforeOddExtensionsAndOverwriting) {
    AddEffect(0, 0, 0, 10);
    const std::string odd = PathOf("show.cwx");
    boxes_.answer = IDNO;
    // Answering no to the extension question makes Save return 2 and write nothing.
    EXPECT_EQ(sequence_.Save(odd.c_str()), 2);
    EXPECT_FALSE(fs::exists(odd));
    boxes_.answer = IDYES;
    EXPECT_EQ(sequence_.Save(odd.c_str()), 1);
    // The second save, answered yes, asked the same question again, so there are two entries.
    ASSERT_EQ(boxes_.entries.size(), 2u);
    EXPECT_EQ(boxes_.entries[0].text,
              "Extension CWS or CWC is strongly suggested. Do you really want a different one?");
    EXPECT_EQ(boxes_.entries[0].caption, odd);
    EXPECT_EQ(boxes_.entries[0].style, MB_YESNO | MB_ICONQUESTION);

    const std::string existing = PathOf("old.cws");
    std::ofstream(existing) << "keep";
    boxes_.answer = IDNO;
    // Refusing to overwrite returns 2 and keeps the old contents.
    EXPECT_EQ(sequence_.Save(existing.c_str()), 2);
    EXPECT_EQ(boxes_.entries.back().text, "File already exists. Overwrite?");
    EXPECT_EQ(ReadText(existing), "keep");

    boxes_.entries.clear();
    // The name has the suggested extension and does not exist, so no question comes before the
    // error, and Save returns 0.
    EXPECT_EQ(sequence_.Save(PathOf("no/such/folder/x.cws").c_str()), 0);
    ASSERT_EQ(boxes_.entries.size(), 1u);
    EXPECT_EQ(boxes_.entries[0].text, "Could not create file!");
}

// Writes a file with a header block (version, track count) and the given
// effect blocks.
std::string WriteBlocks(const std::string& path, int32_t version, int32_t tracks,
                        const std::vector<TEffectBlock*>& effects, TBlockFile& file) {
    // The results of OpenWrite and WriteAll are not checked; the effect blocks must have been
    // built against this same file.
    file.OpenWrite(path.c_str());
    auto* header = new THeaderBlock(&file);
    header->version = version;
    header->trackCount = tracks;
    TBlockFile::Add(header);
    for (TEffectBlock* e : effects) TBlockFile::Add(e);
    file.WriteAll();
    file.Close();
    return path;
}

TEST_F(SequenceFileTest, DamagedOrForeignFilesAreRefusedWithTheirMessage) {
    // Every block copies a real plug-in's description, so "Gone Effect" fails on its name alone.
    const PluginInfo info = manager_.At(0)->info;
    auto effect = [&](TBlockFile& file, int32_t track, const char* name) {
        auto* e = new TEffectBlock(&file);
        e->info = info;
        std::strcpy(e->info.name, name);
        e->trackNumber = track;
        e->start = 5;
        e->end = 9;
        e->settings.assign(static_cast<size_t>(info.settingsSize), 0);
        return e;
    };
    struct Case {
        const char* label;
        int32_t version;
        int32_t tracks;
        std::vector<std::pair<int32_t, const char*>> effects;
        std::string text;
        std::string caption;
        int effectsKept;
    };
    // With 4 tracks in the header, stored track numbers run from -1 to 2, so 3 is illegal while
    // the -1 effect before it has already loaded onto the first track. The text for the absurd
    // count is not compared.
    const std::vector<Case> cases = {
        {"version 3",
         3,
         4,
         {},
         "This Candlewheel file has a wrong version number. Unable to read.",
         "Mirador 77",
         0},
        {"track count minus one",
         4,
         4,
         {{-1, "Test Effect"}, {3, "Test Effect"}},
         "Error: Illegal track number.",
         "Load...",
         1},
        {"unknown plug-in",
         4,
         4,
         {{0, "Gone Effect"}},
         "Error: Plugin not found.",
         "Gone Effect",
         0},
        {"absurd track count", 4, 1 << 30, {}, "", "Load...", 0},
    };
    for (const Case& c : cases) {
        boxes_.entries.clear();
        TBlockFile file;
        std::vector<TEffectBlock*> blocks;
        for (const auto& [track, name] : c.effects) blocks.push_back(effect(file, track, name));
        const std::string path = WriteBlocks(PathOf("bad.cws"), c.version, c.tracks, blocks, file);
        TSequence loaded;
        for (int i = 0; i < 4; ++i) loaded.AppendTrack();
        // Every case fails with one message, leaves no block file attached and never grows past
        // the four tracks added.
        EXPECT_EQ(loaded.Load(path.c_str(), &manager_), 0) << c.label;
        EXPECT_EQ(loaded.blockFile, nullptr) << c.label;
        ASSERT_EQ(boxes_.entries.size(), 1u) << c.label;
        if (!c.text.empty()) {
            EXPECT_EQ(boxes_.entries[0].text, c.text) << c.label;
        }
        EXPECT_EQ(boxes_.entries[0].caption, c.caption) << c.label;
        // Effects read before the failure stay on the first track.
        EXPECT_EQ(loaded.firstTrack->effectCount, c.effectsKept) << c.label;
        EXPECT_LE(loaded.trackCount, 4) << c.label;
    }

    // Not a block file at all, and a missing file (no message).
    boxes_.entries.clear();
    // Text with no header block gets one message; a missing file fails without any.
    std::ofstream(PathOf("text.cws")) << "hello, this is text";
    TSequence loaded;
    EXPECT_EQ(loaded.Load(PathOf("text.cws").c_str(), &manager_), 0);
    EXPECT_EQ(loaded.Load(PathOf("missing.cws").c_str(), &manager_), 0);
    ASSERT_EQ(boxes_.entries.size(), 1u);
    EXPECT_EQ(boxes_.entries[0].text,
              "Did not find header block. This does not seem to be a valid Candlewheel file.");
}

// Each kind of damage inside an effect block has its own text under "Load...".
TEST_F(SequenceFileTest, DamagedEffectBlocksSayWhatIsWrong) {
    // A packed effect block of the good effect (payload 308 + 280 bytes).
    const PluginInfo& info = manager_.At(0)->info;
    // The 308-byte description and the settings, with fields at the offsets the loader reads: name
    // 0, category 128, settings size 260, layout tag 268, picture slots 272, end 284, track 304.
    std::vector<uint8_t> payload(308 + static_cast<size_t>(info.settingsSize), 0);
    std::memcpy(payload.data(), info.name, sizeof(info.name));
    std::memcpy(payload.data() + 128, info.category, sizeof(info.category));
    auto word = [](std::vector<uint8_t>& v, size_t at, int32_t w) {
        std::memcpy(v.data() + at, &w, 4);
    };
    word(payload, 260, info.settingsSize);
    word(payload, 268, info.layoutTag);
    word(payload, 272, info.pictureSlots);
    word(payload, 284, 10);  // end
    word(payload, 304, -1);  // track
    const std::vector<uint8_t> packed = Pack(payload.data(), payload.size());
    // The 24-byte header block, then one effect block: four words (kind 3, block size counting
    // these 16 bytes, -1, the stated unpacked length) and the body.
    auto file = [&](int32_t statedLength, std::vector<uint8_t> body) {
        std::vector<uint8_t> bytes = {1, 0, 0, 0, 24, 0, 0, 0, 4, 0, 0,    0,
                                      0, 0, 0, 0, 4,  0, 0, 0, 0, 0, 0x80, 0x3D};
        const int32_t words[4] = {3, static_cast<int32_t>(body.size()) + 16, -1, statedLength};
        for (int32_t w : words)
            for (int k = 0; k < 4; ++k)
                bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * k)));
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    const int32_t length = static_cast<int32_t>(payload.size());
    std::vector<uint8_t> brokenToken = packed;
    brokenToken.insert(brokenToken.begin() + 1, {0x13, 0x10, 0x05});   // copy before the start
    std::vector<uint8_t> cutInCopy(packed.begin(), packed.end() - 1);  // its last literal...
    cutInCopy.push_back(0x13);  // ...becomes a copy that ends at once
    std::vector<uint8_t> smallSettings = payload;
    word(smallSettings, 260, 4096);  // claims more settings than the payload holds
    const std::string broken =
        "Error: Damaged effect block. Its packed data is broken: a copy reaches before the "
        "start of the data, or the data ends inside a copy.";
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        std::string text;
    };
    // For the stated length of 100 the description alone needs 308 bytes.
    const std::vector<Case> cases = {
        {"whole", file(length, packed), ""},
        {"copy before the start", file(length, brokenToken), broken},
        {"cut inside a copy", file(length, cutInCopy), broken},
        {"stated length longer than the packed data", file(length + 40, packed),
         "Error: Damaged effect block. Its stated length of " + std::to_string(length + 40) +
             " bytes is more than its packed data holds (" + std::to_string(length) + " bytes)."},
        {"stated length below the description", file(100, packed),
         "Error: Damaged effect block. Its stated length of 100 bytes is impossible for a block "
         "of " +
             std::to_string(packed.size() + 16) + " bytes."},
        {"settings larger than the payload",
         file(length, Pack(smallSettings.data(), smallSettings.size())),
         "Error: Damaged effect block. Its stated length of " + std::to_string(length) +
             " bytes does not hold the 4096 bytes of settings it describes."},
    };
    for (const Case& c : cases) {
        boxes_.entries.clear();
        const std::string path = PathOf("effect.cws");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        TSequence loaded;
        for (int i = 0; i < 4; ++i) loaded.AppendTrack();
        const int32_t result = loaded.Load(path.c_str(), &manager_);
        // Only the whole file must load, and without a message.
        if (std::string(c.label) == "whole") {
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(boxes_.entries.empty());
            continue;
        }
        EXPECT_EQ(result, 0) << c.label;
        ASSERT_EQ(boxes_.entries.size(), 1u) << c.label;
        EXPECT_EQ(boxes_.entries[0].caption, "Load...") << c.label;
        EXPECT_EQ(boxes_.entries[0].style, MB_ICONEXCLAMATION) << c.label;
        EXPECT_EQ(boxes_.entries[0].text, c.text) << c.label;
    }
}

// A compiled file: header, picture a, effect A, picture b, effect B (track
// 1) and effect C (track 2); the offsets of its blocks.
struct CompiledSample {
    std::vector<uint8_t> bytes;
    std::vector<int64_t> blocks;  // start of each block, then the file size
    std::string pictureA, pictureB;
};

class DamagedFileTest : public SequenceFileTest {
protected:
    // Saves three effects, two of them naming pictures, in the compiled form, then finds where
    // each block starts by following the size word at byte 4 of each block until fewer than 8
    // bytes remain. Six blocks and the end give 7 offsets.
    CompiledSample WriteCompiled() {
        CompiledSample sample;
        sample.pictureA = PathOf("a.bmp");
        sample.pictureB = PathOf("b.bmp");
        std::ofstream(sample.pictureA, std::ios::binary) << "BM-picture-a";
        std::ofstream(sample.pictureB, std::ios::binary) << "BM-picture-b-longer";
        TEffect* a = AddEffect(0, 0, 0, 99);
        std::strcpy(Slot(a, kPictureSlot), sample.pictureA.c_str());
        TEffect* b = AddEffect(0, 0, 100, 199);
        std::strcpy(Slot(b, kPictureSlot), sample.pictureB.c_str());
        AddEffect(1, 0, 0, 50);
        const std::string path = PathOf("show.cwk");
        EXPECT_EQ(sequence_.Save(path.c_str()), 1);
        const std::string text = ReadText(path);
        sample.bytes.assign(text.begin(), text.end());
        for (size_t at = 0; at + 8 <= sample.bytes.size();) {
            sample.blocks.push_back(static_cast<int64_t>(at));
            uint32_t size;
            std::memcpy(&size, &sample.bytes[at + 4], 4);
            at += size;
        }
        sample.blocks.push_back(static_cast<int64_t>(sample.bytes.size()));
        EXPECT_EQ(sample.blocks.size(), 7u);
        return sample;
    }

    struct Outcome {
        int32_t result;
        int effects;
        int pictures;
        std::vector<std::string> texts;
    };
    // Writes the bytes to a fresh path and loads them, reporting Load's result, the effects over
    // all tracks, how many of the two pictures the block file holds, and every message text.
    Outcome LoadBytes(const std::vector<uint8_t>& bytes, const CompiledSample& sample) {
        const std::string path = PathOf("damaged.cwk");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        boxes_.entries.clear();
        TSequence loaded;
        for (int i = 0; i < 4; ++i) loaded.AppendTrack();
        Outcome out{loaded.Load(path.c_str(), &manager_), 0, 0, {}};
        for (TTrack* t = loaded.firstTrack; t; t = t->next) out.effects += t->effectCount;
        FoundData found;
        for (const std::string& name : {sample.pictureA, sample.pictureB})
            out.pictures += loaded.blockFile && loaded.blockFile->FindData(name.c_str(), &found);
        for (const auto& e : boxes_.entries) out.texts.push_back(e.text);
        return out;
    }
};

// Builds the damage message Load shows from the offset, the cause and what was kept.
std::string Damaged(int64_t at, const std::string& cause, const std::string& kept) {
    return "This file is damaged after byte " + std::to_string(at) + " (" + cause +
           "). Kept what comes before it: " + kept + "; the rest of the file is lost.";
}

// The named damages, with what each keeps and says.
TEST_F(DamagedFileTest, EachDamageKeepsWhatComesBeforeItAndSaysSo) {
    const CompiledSample s = WriteCompiled();
    const std::vector<int64_t>& at = s.blocks;  // header, a, A, b, B, C, end
    auto cut = [&](int64_t length) {
        return std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + length);
    };
    // Overwrites the size word, which follows the kind at offset 4 of the block.
    auto withSize = [&](int block, uint32_t size) {
        std::vector<uint8_t> v = s.bytes;
        std::memcpy(&v[static_cast<size_t>(at[block]) + 4], &size, 4);
        return v;
    };
    // The cause for a block cut at length: its full size against what is left, so the last block
    // cut 3 bytes short holds its size minus 3.
    auto held = [&](int block, int64_t length) {
        return "a block of " + std::to_string(at[block + 1] - at[block]) +
               " bytes, of which the file holds " + std::to_string(length - at[block]);
    };
    std::vector<uint8_t> appended = s.bytes;
    // A 12-byte block after the last real one, claiming 1000 bytes as the expected message states.
    appended.insert(appended.end(), {3, 0, 0, 0, 0xE8, 3, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        int effects;
        int pictures;
        std::string text;  // empty: nothing to say
    };
    // A cut exactly at a block boundary loads without a message and keeps what came before; a cut
    // inside the header block is not taken for a block file at all.
    const std::vector<Case> cases = {
        {"whole", s.bytes, 3, 2, ""},
        {"cut after effect B", cut(at[5]), 2, 2, ""},
        {"cut 3 bytes short", cut(at[6] - 3), 2, 2,
         Damaged(at[5], held(5, at[6] - 3), "2 effects and 2 embedded files")},
        {"cut inside picture b", cut(at[3] + 100), 1, 1,
         Damaged(at[3], held(3, at[3] + 100), "1 effect and 1 embedded file")},
        {"cut inside the header of effect A", cut(at[2] + 5), 0, 1,
         Damaged(at[2], "the file ends inside a block header", "0 effects and 1 embedded file")},
        {"size 0 at effect B", withSize(4, 0), 1, 2,
         Damaged(at[4], "a block of size 0", "1 effect and 2 embedded files")},
        {"size past the end at picture a", withSize(1, 0x7FFFFFFF), 0, 0,
         Damaged(at[1],
                 "a block of 2147483647 bytes, of which the file holds " +
                     std::to_string(at[6] - at[1]),
                 "0 effects and 0 embedded files")},
        {"damaged block appended", appended, 3, 2,
         Damaged(at[6], "a block of 1000 bytes, of which the file holds 12",
                 "3 effects and 2 embedded files")},
        {"cut inside the header block", cut(10), 0, 0,
         "Did not find header block. This does not seem to be a valid Candlewheel file."},
    };
    for (const Case& c : cases) {
        const Outcome o = LoadBytes(c.bytes, s);
        EXPECT_EQ(o.effects, c.effects) << c.label;
        EXPECT_EQ(o.pictures, c.pictures) << c.label;
        // The result is 1 exactly when no message is expected.
        EXPECT_EQ(o.result, c.text.empty() ? 1 : 0) << c.label;
        EXPECT_EQ(o.texts,
                  c.text.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.text})
            << c.label;
    }
}

// Cut at every byte: the blocks wholly before the cut are kept, and a cut
// that is not at a block boundary is reported once, at the boundary before.
TEST_F(DamagedFileTest, EveryCutKeepsTheWholeBlocksBeforeIt) {
    const CompiledSample s = WriteCompiled();
    const std::vector<int64_t>& at = s.blocks;
    // Block kinds in file order: header, picture a, effect A, picture b, effect B, effect C.
    const bool effectBlock[6] = {false, false, true, false, true, true};
    // Starts after the header block; cuts inside it give the missing-header message instead.
    for (int64_t length = at[1]; length < at[6]; ++length) {
        int whole = 0;  // blocks wholly inside the cut file
        while (whole + 1 < 7 && at[whole + 1] <= length) ++whole;
        int effects = 0;
        int pictures = 0;
        // Each whole block after the header adds one to effects or pictures.
        for (int b = 0; b < whole; ++b) (effectBlock[b] ? effects : pictures) += b > 0;
        const Outcome o =
            LoadBytes(std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + length), s);
        ASSERT_EQ(o.effects, effects) << length;
        ASSERT_EQ(o.pictures, pictures) << length;
        if (at[whole] == length) {
            ASSERT_EQ(o.result, 1) << length;
            ASSERT_TRUE(o.texts.empty()) << length;
        } else {
            ASSERT_EQ(o.result, 0) << length;
            ASSERT_EQ(o.texts.size(), 1u) << length;
            ASSERT_EQ(o.texts[0].rfind(
                          "This file is damaged after byte " + std::to_string(at[whole]) + " (", 0),
                      0u)
                << o.texts[0];
        }
    }
}

// Saves over an existing file in a child process under a limit: a file-size
// limit, or a folder it may not write to. The old file stays as it was, no
// temporary file is left, and the failure is reported with its cause.
TEST_F(SequenceFileTest, AFailedSaveLeavesTheOldFileIntact) {
    const std::string picture = PathOf("big.bmp");
    // 64 KiB of picture makes the compiled file larger than the 16 KiB limit set below.
    std::ofstream(picture, std::ios::binary) << std::string(64 * 1024, 'x');
    TEffect* e = AddEffect(0, 0, 0, 99);
    std::strcpy(Slot(e, kPictureSlot), picture.c_str());
    fs::create_directories(dir_ / "shows");
    const std::string target = (dir_ / "shows" / "show.cwk").string();
    std::ofstream(target) << "the old show";
    std::ofstream(target + ".txt") << "the old listing";

    struct Case {
        const char* label;
        bool fileSizeLimit;
        int32_t result;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"file-size limit", true, 0,
         "Error writing file. File too large. The file on disk is left as it was."},
        {"unwritable folder", false, 0, "Could not create file!"},
    };
    for (const Case& c : cases) {
        const std::string report = PathOf("report.txt");
        // The folder is made read-only before the fork so the child sees it; the parent restores
        // it after the child exits.
        if (!c.fileSizeLimit) fs::permissions(dir_ / "shows", fs::perms(0555));
        // The size limit and dropped rights stay in the child process and do not reach the test
        // process.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FILE* out = fopen(report.c_str(), "w");
            // Exit codes 90 and 91 mark setup failures, apart from Save's results 0, 1 and 2.
            if (!out) _exit(91);
            if (c.fileSizeLimit) {
                signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
                const rlimit limit{16 * 1024, 16 * 1024};
                setrlimit(RLIMIT_FSIZE, &limit);
            } else if (geteuid() == 0) {
                // Permissions bind the super-user only after it gives them up.
                if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
            }
            // The child's recorder starts empty and answers yes to the overwrite question.
            boxes_.entries.clear();
            boxes_.answer = IDYES;
            const int32_t result = sequence_.Save(target.c_str());
            // The texts go to the report file because the parent cannot see the child's memory.
            for (const auto& entry : boxes_.entries) fprintf(out, "%s\n", entry.text.c_str());
            fclose(out);
            // _exit ends the child with Save's result as its status, without running the test
            // framework's exit handlers.
            _exit(result);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        fs::permissions(dir_ / "shows", fs::perms(0755));
        ASSERT_TRUE(WIFEXITED(status)) << c.label;
        EXPECT_EQ(WEXITSTATUS(status), c.result) << c.label;
        // The overwrite question comes first, then the failure with its cause.
        EXPECT_EQ(ReadText(report), "File already exists. Overwrite?\n" + c.text + "\n") << c.label;
        EXPECT_EQ(ReadText(target), "the old show") << c.label;
        EXPECT_EQ(ReadText(target + ".txt"), "the old listing") << c.label;
        int files = 0;
        // Only show.cwk and show.cwk.txt may remain in the folder.
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_ / "shows")) ++files;
        EXPECT_EQ(files, 2) << c.label << ": a temporary file was left behind";
    }

    // Without a limit the save replaces both, keeping the old file's permissions.
    fs::permissions(target, fs::perms(0640));
    boxes_.answer = IDYES;
    EXPECT_EQ(sequence_.Save(target.c_str()), 1);
    EXPECT_NE(ReadText(target), "the old show");
    // The replaced file keeps the old file's 0640 mode.
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    // The new listing names the picture and records it as stored.
    EXPECT_EQ(ReadText(target + ".txt"), picture + "  [picture] \nStored. \n");
}

// Positions at the ends of the range in a file: whatever loads keeps every
// track sorted and apart; effects left with no room are left out, and said so.
TEST_F(SequenceFileTest, HostilePositionsLoadSortedAndApart) {
    struct Stored {
        int track;
        int32_t start, end;
    };
    // Track fields 0 to 3 become stored tracks -1 to 2 below. Five are dropped: 5..10 after
    // 0..INT32_MAX, INT32_MIN..-5, 100..50, INT32_MAX-1..INT32_MAX once INT32_MAX..INT32_MAX and
    // 0..INT32_MAX-1 are placed, and 150..160 inside 100..200.
    const std::vector<Stored> stored = {
        {0, 0, INT32_MAX},
        {0, 5, 10},                 // no room after an effect to the limit
        {1, INT32_MIN, -5},         // ends before 0
        {1, 100, 50},               // ends before it starts
        {1, INT32_MIN, INT32_MAX},  // fitted to [0, INT32_MAX]
        {2, INT32_MAX, INT32_MAX},
        {2, 0, INT32_MAX},
        {2, INT32_MAX - 1, INT32_MAX},
        {3, 400, 500},
        {3, 100, 200},
        {3, 300, 450},
        {3, 150, 160},
        {3, 0, 120},
    };
    TBlockFile file;
    std::vector<TEffectBlock*> blocks;
    for (const Stored& st : stored) {
        auto* e = new TEffectBlock(&file);
        e->info = manager_.At(0)->info;
        // Stored track numbers start at -1 for the first track.
        e->trackNumber = st.track - 1;
        e->start = st.start;
        e->end = st.end;
        e->settings.assign(static_cast<size_t>(e->info.settingsSize), 0);
        blocks.push_back(e);
    }
    const std::string path = WriteBlocks(PathOf("hostile.cws"), 4, 4, blocks, file);
    TSequence loaded;
    for (int i = 0; i < 4; ++i) loaded.AppendTrack();
    std::vector<std::pair<int32_t, int32_t>> progress;
    EXPECT_EQ(loaded.Load(path.c_str(), &manager_,
                          [&](int32_t read, int32_t total) {
                              progress.push_back({read, total});
                          }),
              1);
    // The progress callback reports 0 of 13 before reading and 13 of 13 after.
    EXPECT_EQ(progress, (std::vector<std::pair<int32_t, int32_t>>{{0, 13}, {13, 13}}));
    ASSERT_EQ(boxes_.entries.size(), 1u);
    EXPECT_EQ(boxes_.entries[0].text,
              "Left out 5 effects that ended before they started or had no room between the "
              "effects around them.");
    EXPECT_EQ(boxes_.entries[0].caption, "Load...");

    std::vector<std::vector<std::pair<int32_t, int32_t>>> ranges;
    // Each loaded track must be sorted with a gap between effects, and its effectCount must match
    // its chain.
    for (TTrack* t = loaded.firstTrack; t; t = t->next) {
        ranges.emplace_back();
        int count = 0;
        for (TEffect* e = t->firstEffect; e; e = e->next, ++count) {
            ranges.back().push_back({e->start, e->end});
            EXPECT_LE(e->start, e->end);
            if (e->prev) {
                EXPECT_LT(e->prev->end, e->start);
            }
        }
        EXPECT_EQ(t->effectCount, count);
    }
    using R = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(ranges[0], (R{{0, INT32_MAX}}));
    // INT32_MIN..INT32_MAX is cut to start at 0.
    EXPECT_EQ(ranges[1], (R{{0, INT32_MAX}}));
    // 0..INT32_MAX is cut to end just before the effect at INT32_MAX.
    EXPECT_EQ(ranges[2], (R{{0, INT32_MAX - 1}, {INT32_MAX, INT32_MAX}}));
    // Out of order, each after the last effect starting at or before it.
    EXPECT_EQ(ranges[3], (R{{0, 99}, {100, 200}, {300, 399}, {400, 500}}));
    // The last end over all tracks is INT32_MAX.
    EXPECT_EQ(loaded.EndPosition(), INT32_MAX);
}

}  // namespace
