// TForm1: the launcher form. It owns everything the player holds, runs the
// start-up work on its first activation, the previews, and the display runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock/music_clock.h"
#include "platform/surface/surface.h"
#include "platform/ui/launcher_ui.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/shell/sound_host.h"

class FrameStats;
class TPlayer;
class TSequence;
class DisplayDevice;
struct Dc;

// Control ids of the launcher, in declaration order.
enum LauncherControl : int {
    Image1,
    Label2,
    Image2,
    PaintBox1,
    RadioButton1,
    RadioButton2,
    RadioButton3,
    CheckBox1,
    Button2,
    Button1,
    Label1,
};

class TForm1 : public LauncherEvents, public StatusControl {
public:
    static constexpr int kMaxSequences = 256;
    static constexpr int kNameSize = 256;
    static constexpr const char* kMusicFile = "../data/mirador.mp3";
    static constexpr int32_t kMusicRate = SoundHost::kMusicRate;
    // Assumed where the display does not say.
    static constexpr int kDefaultRefreshRate = 60;

    explicit TForm1(LauncherUi* ui);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // The launcher's layout: client area, caption, font, and the controls.
    static FormSpec Layout();
    static std::vector<ControlSpec> Controls();
    // "plugins/" beside the program's folder, with "/" separators.
    static std::string PluginDirectoryPrefix(const std::string& programPath);

    // Builds the window; the program entry then runs the message loop.
    void CreateWindow();
    void AddSequenceFile(const char* name);
    // Loads entry index of sequences from its file name; a file that does not
    // open is named in a notice.
    void LoadSequence(int32_t index);
    void StartPlugins();
    void FormActivate();
    void Timer1Timer();
    void Button1Click();
    void Button2Click();
    void RadioButton1Click();
    void OnAppMessage(bool keyDown, bool systemKey);

    // Playback (one sequence after another against the clock).
    void PlaySequence();
    // Refreshes per second of the run's display.
    int RefreshRate();
    // Display runs.
    void RunDirectDraw();
    void RunGdiFullscreen();
    void ShowLauncherControls(bool visible);
    // The music, through the sound host.
    void LoadSoundLibrary();
    void StartSound(const char* fileName, int32_t outputRate, int32_t stereo);
    void FeedSound();
    void StopSound();

    // The launcher's 64-bit generator: state x 1,486,058,704,437 + 1.
    int32_t NextRandom();

    // LauncherEvents: an exception that escapes a handler is shown and the
    // message loop goes on.
    void OnActivate() override;
    void OnTimer() override;
    void OnClick(int controlId) override;
    void OnKeyDown() override { OnAppMessage(true, false); }
    // StatusControl: the plug-in scan shows each file name on Label1.
    void SetStatus(const std::string& text) override;

    // Ends the process (exit code); tests replace it.
    std::function<void(int)> exitProcess;
    // Where the program lives; tests point it elsewhere.
    std::string programPath;
    // The music library's file name.
    std::string soundLibraryName = "audiodec.so";
    // The millisecond clock of the playback loop: RunClock unless replaced.
    std::function<uint32_t()> clock;
    // The music as heard while it plays (musicClock), else the millisecond
    // clock.
    uint32_t RunClock();
    MusicClock musicClock;
    // When set, the playback loop notes every frame it shows.
    FrameStats* frameStats = nullptr;
    // The position of the frame being shown.
    int32_t shownPosition = 0;
    // Created by the display runs; tests may install their own.
    std::function<std::unique_ptr<DisplayDevice>()> createDisplay;

    LauncherUi* ui;
    int32_t activationState = 0;
    TPluginManager* pluginManager = nullptr;
    TPlayer* player = nullptr;
    std::atomic<int32_t> playing{0};
    std::unique_ptr<DisplayDevice> display;  // DirectX run: the exclusive full-screen device
    SoundHost sound;                         // the music library and the wave ring
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    std::unique_ptr<DisplayDevice> windowDisplay;  // GDI run: the stretched full-screen window
    Dc* windowDc = nullptr;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    std::function<void(Dc* frame)> present;
    char sequenceFiles[kMaxSequences][kNameSize];
    int32_t sequenceCount = 0;
    TSequence* sequences[kMaxSequences] = {};
    int32_t currentSequence = 0;
    // Button1Click opens the music before a display run: 1 opened, 0 failed
    // (its notice shown), -1 not done; the run's first sequence takes it.
    int32_t soundOpenedForRun = -1;

private:
    void Critical(const char* text);
    template <typename Handler>
    void Guarded(Handler&& handler);
    void PresentDirectDraw(Dc* frame);
    void PresentGdi(Dc* frame);
    bool SetDirectDrawMode(int32_t width, int32_t height, int32_t bits);
    void SetPriority(bool raised);
    // Lets the launcher and the display deliver their pending events.
    void ProcessMessages();

    uint64_t randomState_ = 1;
    Surface decoration_;
};
