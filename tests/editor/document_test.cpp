// The editor's document without a window: opening every form, undo and redo,
// the unsaved mark, saving with the pictures, and damaged files.
#include "editor/document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "editor/effect_editing.h"
#include "platform/ui/message_box.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/block_file.h"
#include "player/sequence/sequence.h"

namespace fs = std::filesystem;

namespace {

using Entry = RecordingMessageBoxes::Entry;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every data block of a block file: name and bytes.
std::map<std::string, std::string> Pictures(const std::string& path) {
    // A file that cannot be opened gives an empty map. A picture whose bytes cannot be read is
    // kept with an empty string, so a comparison still notices it.
    std::map<std::string, std::string> pictures;
    TBlockFile file;
    if (!file.OpenRead(path.c_str())) return pictures;
    file.ReadDirectory();
    for (TBlock* b = file.firstBlock; b; b = b->next) {
        if (b->kind != kDataBlock) continue;
        const std::string name = static_cast<TDataBlock*>(b)->name;
        FILE* stream = nullptr;
        int64_t length = 0;
        if (!file.FindPicture(name.c_str(), &stream, &length)) continue;
        std::string bytes(static_cast<size_t>(length), '\0');
        if (length > 0 && std::fread(bytes.data(), bytes.size(), 1, stream) != 1) bytes.clear();
        pictures[name] = bytes;
    }
    return pictures;
}

// Ranges, plug-ins, switches and settings (past the two leading words).
std::string Describe(const TSequence& sequence) {
    // Writes one line per effect, in track and then effect order: track index, plug-in name or
    // "-", range, enabled flag, opacity, blend mode and the settings bytes. Equal descriptions
    // therefore mean equal timelines.
    std::string text = std::to_string(sequence.trackCount) + " tracks\n";
    for (TTrack* t = sequence.firstTrack; t; t = t->next) {
        for (TEffect* e = t->firstEffect; e; e = e->next) {
            text += std::to_string(t->Index()) + " " + (e->plugin ? e->plugin->info.name : "-") +
                    " [" + std::to_string(e->start) + ", " + std::to_string(e->end) + "] " +
                    std::to_string(e->enabled) + " " + std::to_string(e->opacity) + " " +
                    std::to_string(e->blendMode) + " ";
            if (e->settings && e->plugin) {
                const auto* bytes = reinterpret_cast<const uint8_t*>(e->settings);
                for (int32_t i = 8; i < e->plugin->info.settingsSize; ++i)
                    text += std::to_string(bytes[i]) + ",";
            }
            text += "\n";
        }
    }
    return text;
}

class DocumentTest : public testing::Test {
protected:
    void SetUp() override {
        // A directory named after the current test keeps the tests apart, and removing it first
        // clears anything a failed run left behind.
        dir_ = fs::path(testing::TempDir()) /
               ("document_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Each test gets a fresh copy of the fixture, so a test may overwrite rot.cwk.
        fs::copy_file(FIXTURE_FILE, dir_ / "rot.cwk");
        manager_.loadImage = LoadImage;
        manager_.imageFilter = ImageFilter;
        manager_.Scan(PLUGIN_DIR, nullptr);
        // The ASSERT stops the test body from running when the scan finds any count other than
        // nine.
        ASSERT_EQ(manager_.count, 9);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string PathOf(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
    RecordingMessageBoxes boxes_;
    // Declared after boxes_, so the recorder exists before the scope takes it and the scope is
    // destroyed first.
    ScopedMessageBoxes scope_{&boxes_};
    TPluginManager manager_;
};

TEST_F(DocumentTest, UndoAndRedoPutBackTheTimelineAndTheSavedMark) {
    EditorDocument doc(&manager_, nullptr, nullptr);
    const std::string path = PathOf("rot.cwk");
    ASSERT_TRUE(doc.Open(path));
    EXPECT_EQ(doc.Title(), "CWEditor - " + path);
    EXPECT_FALSE(doc.CanUndo());
    TSequence* s = doc.Sequence();
    const std::string original = Describe(*s);

    // Shortens the first effect by 100 through a recorded change.
    TEffect* first = s->firstTrack->firstEffect;
    EXPECT_TRUE(doc.Change([first] {
        SetEffectRange(first, first->start, first->end - 100);
        return true;
    }));
    // A change whose function returns false reports false and adds no undo step.
    EXPECT_FALSE(doc.Change([] { return false; }));  // nothing to undo for it
    const std::string shortened = Describe(*s);
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(doc.Title(), "CWEditor - " + path + " *");
    // The second effect on stored track 1; the check after the undo shows it is the Dots effect.
    TEffect* dots = s->TrackAtStoredIndex(1)->firstEffect->next;
    s->selectedEffect = dots;
    EXPECT_TRUE(doc.Change([dots] {
        DeleteEffect(dots);
        return true;
    }));
    // Deleting the selected effect clears the selection.
    EXPECT_EQ(s->selectedEffect, nullptr);

    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(Describe(*s), shortened);
    // The selection comes back with the effect.
    ASSERT_NE(s->selectedEffect, nullptr);
    EXPECT_STREQ(s->selectedEffect->plugin->info.name, "Dots");
    // Undoing back to the saved state clears the unsaved mark, and once the history is used up,
    // Undo fails.
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(Describe(*s), original);
    EXPECT_FALSE(doc.Modified());
    EXPECT_FALSE(doc.Undo());

    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(Describe(*s), shortened);
    EXPECT_TRUE(doc.Modified());
    // A new change drops what could have been redone.
    EXPECT_TRUE(doc.CanRedo());
    EXPECT_TRUE(doc.Change([s] {
        s->firstTrack->firstEffect->enabled = 0;
        return true;
    }));
    EXPECT_FALSE(doc.CanRedo());
    // Restored effects initialise before they are drawn.
    for (TEffect* e = s->firstTrack->firstEffect; e; e = e->next)
        EXPECT_EQ(e->settings->changed, 1);
}

TEST_F(DocumentTest, SavingTheCompiledFormEmbedsThePicturesAgain) {
    EditorDocument doc(&manager_, nullptr, nullptr);
    ASSERT_TRUE(doc.Open(PathOf("rot.cwk")));
    const auto embedded = Pictures(PathOf("rot.cwk"));
    ASSERT_FALSE(embedded.empty());
    // SaveAs returns 1 on success, and the document then takes the new path.
    EXPECT_EQ(doc.SaveAs(PathOf("copy.cwk"), false), 1);
    EXPECT_EQ(Pictures(PathOf("copy.cwk")), embedded);
    EXPECT_EQ(doc.Path(), PathOf("copy.cwk"));
    // The sequence still finds its pictures to draw them.
    TSequence* s = doc.Sequence();
    ASSERT_NE(s->blockFile, nullptr);
    FILE* stream = nullptr;
    int64_t length = 0;
    // The picture is still found under the relative name it was embedded with.
    EXPECT_TRUE(s->blockFile->FindPicture("../data/title.bmp", &stream, &length));
    EXPECT_EQ(length, static_cast<int64_t>(embedded.at("../data/title.bmp").size()));
    // Saved over itself: no question, same bytes.
    const std::string bytes = ReadBytes(PathOf("copy.cwk"));
    // Saving onto its own path asks nothing and writes the same bytes again.
    EXPECT_EQ(doc.Save(), 1);
    EXPECT_EQ(ReadBytes(PathOf("copy.cwk")), bytes);
    // Another file that exists is only replaced when the user says so.
    boxes_.answer = IDNO;
    EXPECT_EQ(doc.SaveAs(PathOf("rot.cwk"), false), 2);
    EXPECT_EQ(boxes_.entries.back(), (Entry{"File already exists. Overwrite?", PathOf("rot.cwk"),
                                            MB_YESNO | MB_ICONQUESTION}));
}

TEST_F(DocumentTest, TheTextFormKeepsTheTimelineAndThePictures) {
    EditorDocument doc(&manager_, nullptr, nullptr);
    ASSERT_TRUE(doc.Open(PathOf("rot.cwk")));
    const std::string timeline = Describe(*doc.Sequence());
    ASSERT_EQ(doc.SaveAs(PathOf("rot.toml"), false), 1);
    // The text form writes its pictures beside it, in a folder named after the file, under their
    // base names.
    EXPECT_TRUE(fs::is_regular_file(dir_ / "rot.pictures" / "title.bmp"));

    EditorDocument text(&manager_, nullptr, nullptr);
    ASSERT_TRUE(text.Open(PathOf("rot.toml")));
    EXPECT_EQ(Describe(*text.Sequence()), timeline);
    ASSERT_EQ(text.SaveAs(PathOf("again.cwk"), false), 1);
    // A round trip through text and back to the compiled form gives the same embedded pictures,
    // and no message box was shown.
    EXPECT_EQ(Pictures(PathOf("again.cwk")), Pictures(PathOf("rot.cwk")));
    EXPECT_TRUE(boxes_.entries.empty());
}

TEST_F(DocumentTest, ADamagedFileShowsWhatWasReadAndIsNotReplacedSilently) {
    // A sequence whose second effect names a plug-in nobody has.
    TPlugin missing;
    std::strcpy(missing.info.name, "Missing");
    std::strcpy(missing.info.category, "Default");
    // The settings size matches the 16 bytes allocated for b below.
    missing.info.settingsSize = 16;
    missing.info.layoutTag = PLUGIN_LAYOUT_TAG;
    {
        // This sequence lives only inside the block, so it is gone before the file is read back.
        TSequence s;
        for (int i = 0; i < 4; ++i) s.AppendTrack();
        // Effect a, on the first track, uses the manager's first plug-in and spans 0 to 99; b
        // follows it from 100 to 199 with the unknown plug-in.
        auto* a = new TEffect(s.firstTrack);
        a->BindPlugin(&manager_, 0);
        a->end = 99;
        a->InsertAfter(nullptr);
        auto* b = new TEffect(s.firstTrack);
        b->plugin = &missing;
        b->settings = AllocateSettings(16);
        b->start = 100;
        b->end = 199;
        b->InsertAfter(a);
        ASSERT_EQ(s.Save(PathOf("damaged.cws").c_str()), 1);
    }
    const std::string bytes = ReadBytes(PathOf("damaged.cws"));
    EditorDocument doc(&manager_, nullptr, nullptr);
    // The open fails and reports the missing plug-in, yet keeps what it read before that: only the
    // first effect.
    EXPECT_FALSE(doc.Open(PathOf("damaged.cws")));
    EXPECT_EQ(boxes_.entries,
              (std::vector<Entry>{{"Error: Plugin not found.", "Missing", MB_ICONEXCLAMATION}}));
    EXPECT_EQ(doc.Sequence()->firstTrack->effectCount, 1);
    // A recovered copy: no file of its own, changed until it is saved.
    EXPECT_EQ(doc.Path(), "");
    EXPECT_EQ(doc.RecoveredFrom(), PathOf("damaged.cws"));
    EXPECT_FALSE(doc.Complete());
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(doc.Title(), "CWEditor - recovered from " + PathOf("damaged.cws") + " *");
    // With no path of its own, Save returns 0.
    EXPECT_EQ(doc.Save(), 0);
    boxes_.answer = IDNO;
    // Declining the overwrite leaves the damaged file byte for byte as it was.
    EXPECT_EQ(doc.SaveAs(PathOf("damaged.cws"), true), 2);
    EXPECT_EQ(boxes_.entries.back().text, "File already exists. Overwrite?");
    EXPECT_EQ(ReadBytes(PathOf("damaged.cws")), bytes);

    // Not a sequence at all, or not there: nothing to recover, the document
    // stays as it was.
    std::ofstream(PathOf("noise.cwk")) << "not a block file at all";
    // Kept so the checks below can show that failed opens leave this same sequence in place.
    TSequence* recovered = doc.Sequence();
    EXPECT_FALSE(doc.Open(PathOf("noise.cwk")));
    EXPECT_EQ(boxes_.entries.back().text,
              "Did not find header block. This does not seem to be a valid Candlewheel file.");
    EXPECT_EQ(doc.Sequence(), recovered);
    EXPECT_FALSE(doc.Open(PathOf("absent.cwk")));
    EXPECT_EQ(boxes_.entries.back(),
              (Entry{"Could not open " + PathOf("absent.cwk") + ".", "Open", MB_ICONEXCLAMATION}));
    // Failed opens also keep the recovered-from path.
    EXPECT_EQ(doc.RecoveredFrom(), PathOf("damaged.cws"));

    // Saved under a new name, it is a document of that file.
    EXPECT_EQ(doc.SaveAs(PathOf("rescued.cws"), false), 1);
    EXPECT_EQ(doc.Path(), PathOf("rescued.cws"));
    EXPECT_TRUE(doc.Complete());
    EXPECT_FALSE(doc.Modified());
}

TEST_F(DocumentTest, TextWithAMistakeIsNotOpenedAndTheDocumentStays) {
    EditorDocument doc(&manager_, nullptr, nullptr);
    ASSERT_TRUE(doc.Open(PathOf("rot.cwk")));
    TSequence* before = doc.Sequence();
    const std::string timeline = Describe(*before);
    std::ofstream(PathOf("bad.toml")) << "version = 4\nrate = 0.0625\ntracks = 4\n"
                                         "[[track]]\n[[track.effect]]\nplugin = 'Static "
                                         "Background'\nstart = 0\nend = 10\nopacity = 999\n";
    const std::string bytes = ReadBytes(PathOf("bad.toml"));
    EXPECT_FALSE(doc.Open(PathOf("bad.toml")));
    ASSERT_EQ(boxes_.entries.size(), 1u);
    EXPECT_EQ(
        boxes_.entries[0].text,
        PathOf("bad.toml") + ":9: opacity: 999 is outside 0 to 255\nThe file was not opened.");
    EXPECT_EQ(boxes_.entries[0].caption, "Open");
    // The document keeps the same sequence object, path and unsaved mark, and the bad file is left
    // untouched.
    EXPECT_EQ(doc.Sequence(), before);
    EXPECT_EQ(Describe(*doc.Sequence()), timeline);
    EXPECT_EQ(doc.Path(), PathOf("rot.cwk"));
    EXPECT_FALSE(doc.Modified());
    EXPECT_EQ(ReadBytes(PathOf("bad.toml")), bytes);
}

}  // namespace

namespace {

// The production's file cut short, and with bytes changed here and there:
// whatever is read is shown, nothing crashes, and the document stays usable.
TEST_F(DocumentTest, DamagedCopiesOfTheProductionNeverBreakTheDocument) {
    const std::string original = ReadBytes(PathOf("rot.cwk"));
    ASSERT_GT(original.size(), 1000u);
    // A fixed-seed 64-bit linear congruential generator damages the file the same way on every
    // run. Each draw keeps the upper 31 bits of the state.
    uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    };
    // Any overwrite question is answered no, so once rescued.cws exists SaveAs may return 2; the
    // check rules out only 0.
    boxes_.answer = IDNO;
    EditorDocument doc(&manager_, nullptr, nullptr);
    for (int round = 0; round < 60; ++round) {
        std::string bytes = original;
        // Every third round cuts the file to a random length, possibly to nothing. The other
        // rounds overwrite 1 to 16 random bytes.
        if (round % 3 == 0) {
            bytes.resize(next() % bytes.size());
        } else {
            const int changes = 1 + static_cast<int>(next() % 16);
            for (int i = 0; i < changes; ++i)
                bytes[next() % bytes.size()] = static_cast<char>(next());
        }
        std::ofstream(PathOf("damaged.cwk"), std::ios::binary) << bytes;
        // The result is ignored, since either a refusal or a recovered copy is acceptable as long
        // as a sequence remains.
        doc.Open(PathOf("damaged.cwk"));
        TSequence* s = doc.Sequence();
        ASSERT_NE(s, nullptr);
        // At least four tracks remain, whatever was read.
        EXPECT_GE(s->trackCount, 4);
        std::vector<std::string> lines;
        s->Check(lines);
        // Check must at least begin its report on the damaged sequence.
        EXPECT_EQ(lines.front(), "Checking sequence. ");
        // Still editable and savable under another name.
        const bool inserted =
            doc.Change([s] { return s->InsertEffectAt(10, 10, 0, nullptr) == 3; });
        EXPECT_EQ(doc.Undo(), inserted);
        EXPECT_NE(doc.SaveAs(PathOf("rescued.cws"), true), 0);
    }
}

}  // namespace
