/*
 * Tests the launcher form in the fixture's temporary tree. FormActivate runs the start-up: plug-in
 * scan, sequence load, music library load and previews, with each status text kept in
 * `ui.statusHistory`. Timer1Timer draws a random preview. The buttons and OnAppMessage run or stop
 * playback. Exits arrive as thrown ProcessExit values. The last tests check the static control
 * layout and the plug-in folder derived from the program path.
 */
#include <algorithm>

#include "form_fixture.h"

namespace {

using LauncherTest = FormFixture;

TEST_F(LauncherTest, StartUpShowsItsStatusTextsInOrderAndPreviewsTheSequence) {
    AddPlugin("good_effect.so");
    WriteSequence("good_effect.so", 100, 900);
    int32_t* count = nullptr;
    // The plug-in logs each position it renders. The count is zeroed so only this start-up's
    // renders are counted.
    int32_t* log = RenderLog("good_effect.so", &count);
    *count = 0;

    TForm1& f = MakeForm();
    f.FormActivate();
    EXPECT_EQ(ui.statusHistory,
              (std::vector<std::string>{"Status: Initializing.", "good_effect.so",
                                        "Initializing sequences...", "Loading sequence...",
                                        "Rendering preview frames...", "Ready."}));
    EXPECT_TRUE(boxes.entries.empty()) << Texts()[0];
    EXPECT_EQ(f.activationState, 1);
    EXPECT_TRUE(ui.timerEnabled);
    EXPECT_EQ(ui.timerInterval, 500);
    EXPECT_TRUE(ui.keyHookInstalled);
    EXPECT_EQ(f.session.sequences[0]->trackCount, 4);
    EXPECT_NE(f.session.sound.InitMpegPlayer, nullptr);

    // Eight previews at S + i (E - S) / 8; the effect sees position - start.
    ASSERT_EQ(*count, 8);
    // With start 100 and end 900, the previews fall at 100 + i x 100. Minus the start of 100, the
    // effect sees i x 100.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(log[i], i * 100);
    // Tiles of 47 x 41 from x = 0; the strip's last column stays unpainted.
    Dc* strip = ui.Canvas(Image2);
    // Eight tiles of 47 give 376 columns, so pixel 375 + 40 x 377 is the bottom-right corner of
    // the last tile, and column 376 of the 377-wide strip stays black.
    EXPECT_EQ(strip->pixels[0], 0xFF0000u);
    EXPECT_EQ(strip->pixels[375 + 40 * 377], 0xFF0000u);
    EXPECT_EQ(strip->pixels[376], 0u);

    // The random preview: the generator's first value is 346.
    f.Timer1Timer();
    ASSERT_EQ(*count, 9);
    EXPECT_EQ(log[8], 346);
    // The PaintBox is 137 x 97, so this index is its bottom-right pixel.
    EXPECT_EQ(ui.Canvas(PaintBox1)->pixels[136 + 96 * 137], 0xFF0000u);
}

TEST_F(LauncherTest, ActivationWorksOnlyOnce) {
    TForm1& f = MakeForm();
    f.FormActivate();
    const auto history = ui.statusHistory;
    TPluginManager* manager = f.session.pluginManager;
    f.FormActivate();
    EXPECT_EQ(ui.statusHistory, history);
    // The second activation made no new plug-in manager.
    EXPECT_EQ(f.session.pluginManager, manager);
}

TEST_F(LauncherTest, MissingSequenceFileIsNamedAndStillReachesReadyWithBlackPreviews) {
    TForm1& f = MakeForm();
    f.FormActivate();
    EXPECT_EQ(ui.statusHistory.back(), "Ready.");
    ASSERT_EQ(boxes.entries.size(), 1u);
    EXPECT_EQ(boxes.entries[0].text, "Could not open the sequence file ../data/rot.cwk (" +
                                         (root_ / "data" / "rot.cwk").string() +
                                         ": No such file or directory).");
    EXPECT_EQ(boxes.entries[0].caption, "Mirador 77");
    // With no sequence loaded, the start position is -1.
    EXPECT_EQ(f.session.sequences[0]->StartPosition(), -1);
    Dc* strip = ui.Canvas(Image2);
    // Checks all 377 x 41 pixels of the preview strip.
    EXPECT_TRUE(
        std::all_of(strip->pixels, strip->pixels + 377 * 41, [](uint32_t p) { return p == 0; }));
    f.Timer1Timer();  // start equals end: the start position, a black frame
    EXPECT_EQ(ui.Canvas(PaintBox1)->pixels[0], 0u);
}

TEST_F(LauncherTest, MusicLibraryFailuresEndTheStartUp) {
    struct Case {
        std::string library;
        std::string message;
    };
    // A bare name is looked for beside the program only.
    const std::vector<Case> cases = {
        {"missing_audiodec.so", "Could not load MP3 Playback DLL (" +
                                    (root_ / "player" / "missing_audiodec.so").string() + ")."},
        {FAKE_SOUND_LIBRARY_NO_WRITE, "Function WriteSound() not found!"},
        {FAKE_SOUND_LIBRARY_NO_CLEANUP, "Function CleanUpSound() not found!"},
    };
    for (const Case& c : cases) {
        boxes.entries.clear();
        ui.statusHistory.clear();
        // Each case makes a fresh form, which replaces the last one.
        TForm1& f = MakeForm(c.library);
        try {
            f.FormActivate();
            ADD_FAILURE() << "no exit for " << c.library;
        } catch (const ProcessExit& e) {
            // Every failure ends through exitProcess with code 0, which the fixture turns into a
            // throw.
            EXPECT_EQ(e.code, 0);
        }
        // After the notice that names the missing sequence file.
        ASSERT_EQ(boxes.entries.size(), 2u) << c.library;
        EXPECT_EQ(boxes.entries[1].text, c.message);
        EXPECT_EQ(boxes.entries[1].caption, "Mirador 77");
        EXPECT_NE(ui.statusHistory.back(), "Ready.");
    }
}

// A copy of the music library among the plug-ins is refused there, and the
// music is looked for beside the program only.
TEST_F(LauncherTest, MusicLibraryComesFromBesideTheProgramOnly) {
    std::filesystem::copy_file(FAKE_SOUND_LIBRARY, root_ / "plugins" / "audiodec.so");
    TForm1& f = MakeForm("audiodec.so");
    EXPECT_THROW(f.FormActivate(), ProcessExit);
    ASSERT_FALSE(boxes.entries.empty());
    // The plug-in scan names the copied library in the first box's caption.
    EXPECT_EQ(boxes.entries[0].caption, (root_ / "plugins" / "audiodec.so").string());
    EXPECT_EQ(boxes.entries.back().text, "Could not load MP3 Playback DLL (" +
                                             (root_ / "player" / "audiodec.so").string() + ").");
    // The copy found among the plug-ins does not stay loaded.
    EXPECT_FALSE(LibraryIsLoaded((root_ / "plugins" / "audiodec.so").string()));

    boxes.entries.clear();
    std::filesystem::copy_file(FAKE_SOUND_LIBRARY, root_ / "player" / "audiodec.so");
    TForm1& g = MakeForm("audiodec.so");
    g.FormActivate();
    EXPECT_EQ(ui.statusHistory.back(), "Ready.");
    EXPECT_NE(g.session.sound.library, nullptr);
}

TEST_F(LauncherTest, ButtonsAndKeys) {
    TForm1& f = MakeForm();
    f.FormActivate();
    boxes.entries.clear();
    // With the form activated, this click leaves the real-time priority box unchecked.
    f.RadioButton1Click();
    EXPECT_FALSE(ui.Checked(CheckBox1));

    ui.SetChecked(RadioButton1, true);
    // The timer is stopped and the status text changed before the notice and the exit.
    EXPECT_THROW(f.Button1Click(), ProcessExit);
    EXPECT_FALSE(ui.timerEnabled);
    EXPECT_EQ(ui.statusHistory.back(), "Initializing playback device.");
    ASSERT_EQ(boxes.entries.size(), 1u);
    EXPECT_EQ(boxes.entries[0].text, "Coming soon...");
    EXPECT_THROW(f.Button2Click(), ProcessExit);

    f.session.playing = 1;
    f.OnAppMessage(true, true);  // a system key (with Alt) passes
    EXPECT_EQ(f.session.playing, 1);
    // A key press without Alt stops the run.
    f.OnAppMessage(true, false);
    EXPECT_EQ(f.session.playing, 0);
}

// Start and end across the whole range (an effect that starts above the
// start search's sentinel gives start -1): previews step in 64 bits.
TEST_F(LauncherTest, PreviewsSpanTheWholePositionRange) {
    AddPlugin("good_effect.so");
    // The effect starts at 2^28 and the sequence ends at INT32_MAX. End minus start is 2^31, which
    // does not fit in 32 bits.
    WriteSequence("good_effect.so", 0x10000000, INT32_MAX);
    int32_t* count = nullptr;
    int32_t* log = RenderLog("good_effect.so", &count);
    *count = 0;
    TForm1& f = MakeForm();
    f.FormActivate();
    EXPECT_EQ(f.session.sequences[0]->StartPosition(), -1);
    EXPECT_EQ(f.session.sequences[0]->EndPosition(), INT32_MAX);
    // Positions -1 + i x 2^28: the effect is under the last six.
    ASSERT_EQ(*count, 6);
    // The step is (INT32_MAX + 1) / 8 = 2^28. Positions -1 and 2^28 - 1 lie before the effect. The
    // third position, 2 x 2^28 - 1, minus the effect's start of 2^28, gives 2^28 - 1.
    EXPECT_EQ(log[0], (1 << 28) - 1);
    EXPECT_EQ(log[5], 6 * (1 << 28) - 1);
    f.Timer1Timer();
    // 345 is far below the effect's start, so nothing renders.
    EXPECT_EQ(*count, 6);  // the first random position, -1 + 346, shows nothing
}

// A load that takes long shows its progress on the status line.
TEST_F(LauncherTest, ALongLoadShowsItsProgress) {
    AddPlugin("good_effect.so");
    {
        TPluginManager manager;
        manager.Scan((root_ / "plugins").string() + "/", nullptr);
        TSequence sequence;
        for (int i = 0; i < 4; ++i) sequence.AppendTrack();
        TEffect* last = nullptr;
        // 3000 effects of 10 positions each, placed end to end on the first track.
        for (int32_t i = 0; i < 3000; ++i) {
            auto* e = new TEffect(sequence.firstTrack);
            e->BindPlugin(&manager, 0);
            e->start = 10 * i;
            e->end = 10 * i + 9;
            e->InsertAfter(last);
            last = e;
        }
        ASSERT_EQ(sequence.Save((root_ / "data" / "rot.cwk").c_str()), 1);
    }
    TForm1& f = MakeForm();
    uint32_t now = 0;
    // Every read of the clock moves it 150 ms forward, so the load looks slow and reports its
    // progress.
    f.session.clock = [&now] { return now += 150; };  // every look at the clock is 150 ms later
    f.FormActivate();
    EXPECT_TRUE(boxes.entries.empty()) << Texts()[0];
    EXPECT_EQ(f.session.sequences[0]->firstTrack->effectCount, 3000);
    const auto& h = ui.statusHistory;
    const auto loading = std::find(h.begin(), h.end(), "Loading sequence...");
    ASSERT_NE(loading, h.end());
    // Exactly three progress steps appear between the loading text and the preview text.
    EXPECT_EQ(
        std::vector<std::string>(loading + 1, loading + 5),
        (std::vector<std::string>{"Loading sequence... 34%", "Loading sequence... 68%",
                                  "Loading sequence... 100%", "Rendering preview frames..."}));
}

TEST(LauncherLayout, ControlsStandWhereTheLayoutPutsThem) {
    // The layout is static, so no form or tree is needed.
    const FormSpec form = TForm1::Layout();
    EXPECT_EQ(form.caption, "Mirador 77");
    EXPECT_EQ(form.clientWidth, 405);
    EXPECT_EQ(form.clientHeight, 226);
    struct Expected {
        int id, left, top, width, height;
        std::string text;
        int tab;
    };
    const std::vector<Expected> expected = {
        {Image1, 0, 0, 33, 226, "", -1},
        {Label2, 40, 8, 107, 13, "Mirador 77 (1999)", -1},
        {Image2, 32, 24, 377, 41, "", -1},
        {PaintBox1, 248, 8, 137, 97, "", -1},
        {RadioButton1, 40, 72, 89, 17, "GDI Window", 2},
        {RadioButton2, 40, 88, 201, 17, "GDI Fullscreen (slow, fail safe only!)", 3},
        {RadioButton3, 40, 104, 201, 17, "DirectX Fullscreen (recommended)", 4},
        {CheckBox1, 40, 128, 161, 17, "Force realtime priority", 5},
        {Button2, 240, 192, 75, 25, "Exit", 1},
        {Button1, 320, 192, 75, 25, "Run", 0},
        {Label1, 40, 208, 193, 13, "Status: Initializing.", -1},
    };
    // The controls come in the same order as `expected`, and the id check matches them one to one.
    const auto controls = TForm1::Controls();
    ASSERT_EQ(controls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ControlSpec& c = controls[i];
        const Expected& e = expected[i];
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.left, e.left) << c.name;
        EXPECT_EQ(c.top, e.top) << c.name;
        EXPECT_EQ(c.width, e.width) << c.name;
        EXPECT_EQ(c.height, e.height) << c.name;
        EXPECT_EQ(c.text, e.text) << c.name;
        EXPECT_EQ(c.tabIndex, e.tab) << c.name;
    }
    EXPECT_FALSE(controls[RadioButton1].enabled);
    EXPECT_TRUE(controls[RadioButton3].checked);
    EXPECT_TRUE(controls[CheckBox1].checked);
}

TEST(LauncherLayout, PluginDirectoryLiesBesideTheProgramFolder) {
    // Backslashes become slashes, and the folder above the program's folder gets "plugins/". A
    // program with no folder above its own gives an empty prefix.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\demo\\player\\cwplayer.exe", "C:/demo/plugins/"},
        {"/opt/mirador/player/CWPlayer", "/opt/mirador/plugins/"},
        {"\\\\server\\demo\\player\\cwplayer.exe", "\\/server/demo/plugins/"},
        {"CWPlayer", ""},
        {"/CWPlayer", ""},
    };
    for (const auto& [program, prefix] : cases)
        EXPECT_EQ(TForm1::PluginDirectoryPrefix(program), prefix) << program;
}

}  // namespace
