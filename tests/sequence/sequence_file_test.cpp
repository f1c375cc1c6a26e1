#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/ui/message_box.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/block_file.h"
#include "player/sequence/sequence.h"

namespace fs = std::filesystem;

namespace {

// Offsets in the test plug-ins' settings.
constexpr int kPictureSlot = 8;
constexpr int kSingleSlot = 8 + 256;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SequenceFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) /
               ("seqfile_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "plugins");
        for (const auto& [folder, name] :
             std::vector<std::pair<std::string, std::string>>{{TEST_PLUGIN_DIR, "good_effect.so"},
                                                              {TEST_PLUGIN_DIR, "good_fader.so"},
                                                              {EXTRA_PLUGIN_DIR, "single_slot.so"}})
            fs::create_symlink(folder + name, dir_ / "plugins" / name);
        manager_.Scan((dir_ / "plugins").string() + "/", nullptr);
        ASSERT_EQ(manager_.count, 3);
        for (int i = 0; i < 4; ++i) sequence_.AppendTrack();
    }
    void TearDown() override { fs::remove_all(dir_); }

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
    ScopedMessageBoxes scope_{&boxes_};
    TPluginManager manager_;
    TSequence sequence_;
};

TEST_F(SequenceFileTest, PlainAndCompiledFormsLoadBackTheSameTimeline) {
    sequence_.rate = 0.125f;
    sequence_.AppendTrack();
    sequence_.AppendTrack();
    TEffect* a = AddEffect(0, 0, 10, 99);
    a->opacity = 128;
    a->blendMode = 3;
    std::memcpy(Slot(a, kPictureSlot), "sky.bmp", 8);
    TEffect* f = AddEffect(0, 1, 100, 119);
    f->enabled = 0;
    TEffect* b = AddEffect(5, 0, 0, 40);
    a->initialised = 1;  // saving releases live instances
    a->needsInit = 0;

    std::ofstream(PathOf("sky.bmp"), std::ios::binary) << "BMpicture";
    const fs::path oldDirectory = fs::current_path();
    fs::current_path(dir_);
    for (const char* name : {"plain.cws", "compiled.CWK"}) {
        ASSERT_EQ(sequence_.Save(PathOf(name).c_str()), 1) << name;
        EXPECT_EQ(sequence_.blockFile, nullptr);
        EXPECT_EQ(a->initialised, 0);
        EXPECT_EQ(a->needsInit, 1);

        TSequence loaded;
        for (int i = 0; i < 4; ++i) loaded.AppendTrack();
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
        EXPECT_EQ(la->settings->changed, 1);
        EXPECT_EQ(la->settings->reserved, 0);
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
        EXPECT_EQ(loaded.blockFile->FindData("SKY.BMP", &found),
                  std::string(name) == "compiled.CWK");
    }
    fs::current_path(oldDirectory);
    EXPECT_TRUE(boxes_.entries.empty());
}

TEST_F(SequenceFileTest, CompiledFormEmbedsPicturesAndRedirectsSingleFiles) {
    TEffect* scene = AddEffect(0, 2, 0, 50);
    const std::string picture = PathOf("sky.bmp");
    std::ofstream(picture, std::ios::binary) << "BM123";
    std::strcpy(Slot(scene, kPictureSlot), picture.c_str());
    std::strcpy(Slot(scene, kSingleSlot), "scenes\\city.3ds");
    TEffect* missing = AddEffect(1, 0, 0, 50);
    std::strcpy(Slot(missing, kPictureSlot), "nowhere/gone.jpg");

    const std::string path = PathOf("demo.cwk");
    ASSERT_EQ(sequence_.Save(path.c_str()), 1);
    ASSERT_EQ(boxes_.entries.size(), 1u);
    EXPECT_EQ(boxes_.entries[0].text, "Unable to store file:nowhere/gone.jpg");
    EXPECT_EQ(ReadText(path + ".txt"),
              picture + "  [picture] \n" + "scenes\\city.3ds  [single] \n" + "Stored. \n" +
                  "Resolved to: ../data/city.3ds\n" + "nowhere/gone.jpg  [picture] \n");
    // The effect keeps its own path; the stored copy is redirected.
    EXPECT_STREQ(Slot(scene, kSingleSlot), "scenes\\city.3ds");
    TSequence loaded;
    for (int i = 0; i < 4; ++i) loaded.AppendTrack();
    ASSERT_EQ(loaded.Load(path.c_str(), &manager_), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(loaded.firstTrack->firstEffect->settings) + kSingleSlot,
                 "../data/city.3ds");
    FoundData found;
    ASSERT_TRUE(loaded.blockFile->FindData(picture.c_str(), &found));
    char bytes[6] = {};
    ASSERT_EQ(fread(bytes, 5, 1, found.stream), 1u);
    EXPECT_STREQ(bytes, "BM123");
}

TEST_F(SequenceFileTest, SavingAsksBeforeOddExtensionsAndOverwriting) {
    AddEffect(0, 0, 0, 10);
    const std::string odd = PathOf("show.cwx");
    boxes_.answer = IDNO;
    EXPECT_EQ(sequence_.Save(odd.c_str()), 2);
    EXPECT_FALSE(fs::exists(odd));
    boxes_.answer = IDYES;
    EXPECT_EQ(sequence_.Save(odd.c_str()), 1);
    ASSERT_EQ(boxes_.entries.size(), 2u);
    EXPECT_EQ(boxes_.entries[0].text,
              "Extension CWS or CWC is strongly suggested. Do you really want a different one?");
    EXPECT_EQ(boxes_.entries[0].caption, odd);
    EXPECT_EQ(boxes_.entries[0].style, MB_YESNO | MB_ICONQUESTION);

    const std::string existing = PathOf("old.cws");
    std::ofstream(existing) << "keep";
    boxes_.answer = IDNO;
    EXPECT_EQ(sequence_.Save(existing.c_str()), 2);
    EXPECT_EQ(boxes_.entries.back().text, "File already exists. Overwrite?");
    EXPECT_EQ(ReadText(existing), "keep");

    boxes_.entries.clear();
    EXPECT_EQ(sequence_.Save(PathOf("no/such/folder/x.cws").c_str()), 0);
    ASSERT_EQ(boxes_.entries.size(), 1u);
    EXPECT_EQ(boxes_.entries[0].text, "Could not create file!");
}

// Writes a file with a header block (version, track count) and the given
// effect blocks.
std::string WriteBlocks(const std::string& path, int32_t version, int32_t tracks,
                        const std::vector<TEffectBlock*>& effects, TBlockFile& file) {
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
        EXPECT_EQ(loaded.Load(path.c_str(), &manager_), 0) << c.label;
        EXPECT_EQ(loaded.blockFile, nullptr) << c.label;
        ASSERT_EQ(boxes_.entries.size(), 1u) << c.label;
        if (!c.text.empty()) {
            EXPECT_EQ(boxes_.entries[0].text, c.text) << c.label;
        }
        EXPECT_EQ(boxes_.entries[0].caption, c.caption) << c.label;
        EXPECT_EQ(loaded.firstTrack->effectCount, c.effectsKept) << c.label;
        EXPECT_LE(loaded.trackCount, 4) << c.label;
    }

    // Not a block file at all, and a missing file (no message).
    boxes_.entries.clear();
    std::ofstream(PathOf("text.cws")) << "hello, this is text";
    TSequence loaded;
    EXPECT_EQ(loaded.Load(PathOf("text.cws").c_str(), &manager_), 0);
    EXPECT_EQ(loaded.Load(PathOf("missing.cws").c_str(), &manager_), 0);
    ASSERT_EQ(boxes_.entries.size(), 1u);
    EXPECT_EQ(boxes_.entries[0].text,
              "Did not find header block. This does not seem to be a valid Candlewheel file.");
}

TEST_F(SequenceFileTest, AnEffectBlockCutShortIsDamageNotAMissingPlugin) {
    AddEffect(0, 0, 0, 10);
    const std::string path = PathOf("cut.cws");
    ASSERT_EQ(sequence_.Save(path.c_str()), 1);
    // Cut the last bytes of the packed effect and shrink its block to match.
    std::string bytes = ReadText(path);
    bytes.resize(bytes.size() - 3);
    const uint32_t size = static_cast<uint32_t>(bytes.size() - 24);
    std::memcpy(&bytes[24 + 4], &size, 4);
    std::ofstream(path, std::ios::binary) << bytes;
    TSequence loaded;
    for (int i = 0; i < 4; ++i) loaded.AppendTrack();
    EXPECT_EQ(loaded.Load(path.c_str(), &manager_), 0);
    ASSERT_EQ(boxes_.entries.size(), 1u);
    EXPECT_EQ(boxes_.entries[0].caption, "Load...");
    EXPECT_NE(boxes_.entries[0].text.find("Damaged effect block"), std::string::npos);
}

}  // namespace
