/*
 * Runs the launcher form's playback end to end against a scripted display, a recording wave device
 * and recorded message boxes: exclusive and windowed runs, mode and chain fallback, failure
 * notices, a key press, clock wraparound, several sequences, and the program ending after a run.
 * Ready builds the plug-in tree, writes a one-effect sequence, wires the fakes into the form and
 * its session, activates the form, and then empties the plug-in's render log. The session clock
 * gains 16 ms on each read, and each render logs its time, so tests compare the log with the
 * positions they expect.
 */
#include "fake_devices.h"
#include "form_fixture.h"
#include "player/session/frame_stats.h"

namespace {

// The fakes are members that Ready's lambdas reach through this, so a test may change display or
// wave before or after Ready and the next device made still sees the change.
class PlaybackTest : public FormFixture {
protected:
    // A form whose start-up has loaded one effect [start, end] of good_effect.
    TForm1& Ready(int32_t start, int32_t end) {
        AddPlugin("good_effect.so");
        WriteSequence("good_effect.so", start, end);
        TForm1& f = MakeForm();
        // Each created display gets the address of the display member, not a copy, so the script's
        // counters and logs fill in place.
        f.createDisplay = [this] { return std::make_unique<FakeDisplay>(&display); };
        f.session.sound.createWaveOut = [this] {
            return std::make_unique<RecordingWaveOut>(&wave);
        };
        // Each read adds 16 ms and returns the new value; at 0.0625 units a millisecond that is
        // exactly one position per frame.
        f.session.clock = [this] { return now += 16; };
        f.FormActivate();
        log = RenderLog("good_effect.so", &logCount);
        *logCount = 0;
        // Messages from start-up are dropped so each test sees only those of its own run.
        boxes.entries.clear();
        return f;
    }
    // Copies the first *logCount entries of the plug-in's exported log.
    std::vector<int32_t> Times() const { return {log, log + *logCount}; }

    DisplayScript display;
    WaveScript wave;
    uint32_t now = 1000;
    int32_t* log = nullptr;
    int32_t* logCount = nullptr;
};

// An effect over [0, 99] with one position a frame gives 99 renders and 99 flips; the first mode
// tried is 320x240 and the first chain is two video buffers.
TEST_F(PlaybackTest, ExclusiveRunPlaysTheSequenceToItsEndWithAFlipPerFrame) {
    TForm1& f = Ready(0, 99);
    FrameStats stats;
    f.session.frameStats = &stats;
    f.RunDirectDraw();
    EXPECT_EQ(stats.Frames(), 99);
    EXPECT_EQ(stats.Summarise(1000).worstFrames.size(), 5u);
    EXPECT_TRUE(boxes.entries.empty());
    // 16 ms per frame at 0.0625 units per millisecond: positions 1, 2, ..., 99.
    const std::vector<int32_t> times = Times();
    ASSERT_EQ(times.size(), 99u);
    EXPECT_EQ(times.front(), 1);
    EXPECT_EQ(times.back(), 99);
    EXPECT_EQ(display.flips, 99);
    EXPECT_EQ(display.log.front(), "create");
    EXPECT_EQ(display.log[2], "mode 320x240x32");
    EXPECT_EQ(display.log[3], "chain 2 video");
    EXPECT_EQ(display.log.back(), "release");
    // The test plug-in's new settings colour is 0xFF0000, so a rendered frame shows up as that
    // value in the back buffer.
    EXPECT_EQ(display.lastBack[0], 0xFF0000u);
    // The launcher is back at its size; music was started and stopped.
    EXPECT_FALSE(ui.maximised);
    EXPECT_TRUE(ui.cursorVisible);
    EXPECT_EQ(ui.outerWidth, 413);
    EXPECT_EQ(ui.outerHeight, 219);
    EXPECT_EQ(wave.opens, 1);
    EXPECT_EQ(wave.log.back(), "close");
    EXPECT_EQ(f.session.playing, 0);
}

// Only 640x480 is offered and the first two chain requests fail, so the log runs: 320x240 refused,
// 640x480 taken, two video buffers, one video buffer, then one buffer anywhere.
TEST_F(PlaybackTest, ModesAndChainsFallBackInOrder) {
    display.modes = {{640, 480}};
    display.chainFailures = 2;
    TForm1& f = Ready(0, 3);
    f.RunDirectDraw();
    EXPECT_EQ(std::vector<std::string>(display.log.begin() + 2, display.log.begin() + 7),
              (std::vector<std::string>{"mode 320x240x32", "mode 640x480x32", "chain 2 video",
                                        "chain 1 video", "chain 1 any"}));
    EXPECT_EQ(f.displayWidth, 640);
    // Every frame pixel becomes 2 x 2.
    ASSERT_EQ(display.lastBack.size(), 640u * 480u);
    // Index 641 is column 1 of row 1 in a 640-wide buffer, which is inside the 2 x 2 block drawn
    // for frame pixel (0, 0).
    EXPECT_EQ(display.lastBack[641], 0xFF0000u);
}

// Each case must give exactly one exclamation box with its text, render nothing, and leave the
// launcher maximised.
TEST_F(PlaybackTest, DisplayFailuresShowTheirMessageAndPlayNothing) {
    struct Case {
        std::function<void(DisplayScript&)> setUp;
        bool gdi;
        std::string text;
    };
    const std::vector<Case> cases = {
        {[](DisplayScript& s) { s.createFails = true; }, false, "Direct draw create failed."},
        {[](DisplayScript& s) { s.exclusiveFails = true; }, false,
         "Direct draw cooperative level set failed."},
        {[](DisplayScript& s) { s.modes.clear(); }, false, "Set screen mode failed."},
        {[](DisplayScript& s) { s.chainFailures = 100; }, false, "Set screen mode failed."},
        {[](DisplayScript& s) { s.noWindow = true; }, true, "Failed to get DC."},
    };
    TForm1& f = Ready(0, 99);
    for (const Case& c : cases) {
        // Assigning a fresh script in place keeps the member's address, which the createDisplay
        // lambda hands to each new display.
        display = DisplayScript();
        c.setUp(display);
        boxes.entries.clear();
        *logCount = 0;
        // Only the missing-window case goes through the windowed run; the rest fail inside the
        // exclusive one.
        if (c.gdi) {
            f.RunGdiFullscreen();
        } else {
            f.RunDirectDraw();
        }
        ASSERT_EQ(boxes.entries.size(), 1u) << c.text;
        EXPECT_EQ(boxes.entries[0].text, c.text);
        EXPECT_EQ(boxes.entries[0].caption, "Candlewheel - Rendering Device");
        EXPECT_EQ(boxes.entries[0].style, MB_ICONEXCLAMATION);
        EXPECT_EQ(*logCount, 0) << c.text;
        EXPECT_TRUE(ui.maximised);
    }
}

TEST_F(PlaybackTest, WindowRunHidesTheLauncherControlsWhileItPlays) {
    TForm1& f = Ready(0, 20);
    bool hiddenDuringPlay = false;
    // Sampling Button1 on every clock read shows whether the launcher controls were hidden at some
    // point during the run.
    f.session.clock = [&] {
        hiddenDuringPlay = hiddenDuringPlay || !ui.visible[Button1];
        return now += 16;
    };
    f.RunGdiFullscreen();
    EXPECT_TRUE(hiddenDuringPlay);
    for (int control : {CheckBox1, RadioButton1, RadioButton2, RadioButton3, Button1, Button2})
        EXPECT_TRUE(ui.visible[control]);
    EXPECT_TRUE(ui.visible[Label1]);
    EXPECT_EQ(display.shown, 20);
    // In a 1000-wide buffer this is column 999 of row 699, showing that the frame was stretched to
    // that corner.
    EXPECT_EQ(display.lastBack[999 + 699 * 1000], 0xFF0000u);  // stretched over the window
    EXPECT_EQ(ui.outerWidth, 413);
}

TEST_F(PlaybackTest, AKeyPressEndsTheSequenceAndCutsTheMusic) {
    // The key comes after the third frame, so only three positions are rendered.
    display.keyAfterFrames = 3;
    TForm1& f = Ready(0, 99);
    f.RunDirectDraw();
    EXPECT_EQ(Times().size(), 3u);
    const auto reset = std::find(wave.log.begin(), wave.log.end(), "reset");
    ASSERT_NE(reset, wave.log.end());
    // The reset must hand back every queued buffer at once, leaving the queue empty and the
    // session's count at zero.
    EXPECT_TRUE(wave.queue.empty());  // every queued buffer came back at once
    EXPECT_EQ(f.session.sound.buffersQueued, 0);
}

TEST_F(PlaybackTest, PositionKeepsGrowingWhenTheClockWraps) {
    // 0xFFFFFF00 is 256 below the 32-bit limit, so after 16 reads of +16 the clock wraps to 0
    // mid-run; positions must still rise by one each frame.
    now = 0xFFFFFF00u;
    TForm1& f = Ready(0, 40);
    f.RunDirectDraw();
    const std::vector<int32_t> times = Times();
    ASSERT_EQ(times.size(), 40u);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i], times[i - 1] + 1);
}

TEST_F(PlaybackTest, ASequenceWithoutLengthShowsNoFrame) {
    // An effect over [10, 10] has no length: no frame is flipped, yet the music is still opened.
    TForm1& f = Ready(10, 10);
    f.RunDirectDraw();
    EXPECT_EQ(display.flips, 0);
    EXPECT_EQ(wave.opens, 1);
}

TEST_F(PlaybackTest, SecondSequenceLoadsWhenReachedAndTheMusicRunsOn) {
    TForm1& f = Ready(0, 9);
    // The second file is a copy of the first, so both run for 9 positions, 18 renders in all, on
    // one opening of the wave device.
    std::filesystem::copy_file(root_ / "data" / "rot.cwk", root_ / "data" / "two.cwk");
    f.AddSequenceFile("../data/two.cwk");
    // Slot 1 is filled with a four-track sequence before the run, as WriteSequence builds one, and
    // is loaded when playback reaches it.
    f.session.sequences[1] = new TSequence();
    for (int i = 0; i < 4; ++i) f.session.sequences[1]->AppendTrack();
    f.RunDirectDraw();
    EXPECT_EQ(Times().size(), 18u);
    EXPECT_EQ(f.session.sequences[1]->StartPosition(), 0);
    EXPECT_EQ(wave.opens, 1);
    // The first sequence's instances were shut down when it ended.
    EXPECT_EQ(f.session.sequences[0]->firstTrack->firstEffect->initialised, 0);
    EXPECT_EQ(f.session.sequences[1]->firstTrack->firstEffect->initialised, 1);
}

TEST_F(PlaybackTest, WithoutAWaveDeviceEverySequenceIsSkipped) {
    // With the wave device failing, no sequence plays; the checked boxes are the notice, then the
    // missing file with its path resolved from the player folder and the system's error text, then
    // the notice again.
    wave.openFails = true;
    TForm1& f = Ready(0, 9);
    f.AddSequenceFile("../data/missing.cwk");
    f.session.sequences[1] = new TSequence();
    f.RunDirectDraw();
    EXPECT_EQ(display.flips, 0);
    // The missing second file is named on the way.
    const std::string noWave =
        "Could not open waveOut 44khz, 16bit. Get a better soundcard, get a life!";
    ASSERT_EQ(boxes.entries.size(), 3u);
    EXPECT_EQ(boxes.entries[0].text, noWave);
    EXPECT_EQ(boxes.entries[1].text, "Could not open the sequence file ../data/missing.cwk (" +
                                         (root_ / "data" / "missing.cwk").string() +
                                         ": No such file or directory).");
    EXPECT_EQ(boxes.entries[2].text, noWave);
}

TEST_F(PlaybackTest, RunEndsTheProgramAfterTheDisplayRun) {
    TForm1& f = Ready(0, 5);
    // Button1Click leaves by throwing ProcessExit; if it returns at all the test fails, and the
    // exit code must be 0.
    try {
        f.Button1Click();
        ADD_FAILURE() << "Run did not end the program";
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(display.flips, 5);
}

// Message boxes that stay open a while on the test's clock and note whether
// the launcher had been taken over when they came.
struct SlowBoxes : MessageBoxes {
    // Each box shown moves the test's clock on by 25000 ms and records its text, marked when the
    // launcher was already maximised.
    SlowBoxes(uint32_t* clock, HeadlessLauncherUi* launcher) : now(clock), ui(launcher) {}
    int Show(const std::string& text, const std::string&, int) override {
        *now += 25000;
        texts.push_back(text + (ui->maximised ? " [over the maximised launcher]" : ""));
        return IDOK;
    }
    uint32_t* now;
    HeadlessLauncherUi* ui;
    std::vector<std::string> texts;
};

TEST_F(PlaybackTest, StartUpMessagesComeBeforeTheRunAndOffItsClock) {
    TForm1& f = Ready(0, 9);
    // The fake library's exported result is set to 0 so its InitMpegPlayer fails, and set back to
    // 1 afterwards because the value outlives the test.
    int32_t* initResult =
        static_cast<int32_t*>(FindExport(LoadLibraryFile(FAKE_SOUND_LIBRARY), "fakeInitResult"));
    *initResult = 0;  // the music does not start: a notice
    SlowBoxes slow(&now, &ui);
    ScopedMessageBoxes scope(&slow);
    EXPECT_THROW(f.Button1Click(), ProcessExit);
    *initResult = 1;
    ASSERT_EQ(slow.texts.size(), 1u);
    // rfind at 0 tests that the text starts with the decoder notice; with no "maximised" mark it
    // came before the launcher was taken over.
    EXPECT_EQ(slow.texts[0].rfind("InitMpegPlayer failed", 0), 0u) << slow.texts[0];
    EXPECT_EQ(slow.texts[0].find("maximised"), std::string::npos);
    // The 25 s the box was open are not playback: every position is shown.
    std::vector<int32_t> expected;
    for (int32_t p = 1; p <= 9; ++p) expected.push_back(p);
    EXPECT_EQ(Times(), expected);
    EXPECT_EQ(display.flips, 9);
    EXPECT_EQ(wave.opens, 1);
}

// The wave notice must come exactly once, before the launcher is maximised, and no frame is
// flipped.
TEST_F(PlaybackTest, WithoutAWaveDeviceTheRunShowsItsNoticeOnceBeforeTakingOver) {
    wave.openFails = true;
    TForm1& f = Ready(0, 9);
    SlowBoxes slow(&now, &ui);
    ScopedMessageBoxes scope(&slow);
    EXPECT_THROW(f.Button1Click(), ProcessExit);
    EXPECT_EQ(slow.texts, (std::vector<std::string>{"Could not open waveOut 44khz, 16bit. Get a "
                                                    "better soundcard, get a life!"}));
    EXPECT_EQ(display.flips, 0);
}

}  // namespace
