// TForm1: the launcher form. It runs the start-up work on its first
// activation, the previews and the display runs; what a run holds and the
// loop that plays it are its playback session's.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/run_tree/run_tree.h"
#include "platform/surface/surface.h"
#include "platform/ui/launcher_ui.h"
#include "player/session/playback_session.h"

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
    static constexpr const char* kMusicFile = run_tree::kMusicFile;
    static constexpr int32_t kMusicRate = SoundHost::kMusicRate;
    // Assumed where the display does not say.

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

    // Playback (one sequence after another against the clock): the
    // session's loop from the current sequence.
    void PlaySequence();
    // Display runs.
    void RunDirectDraw();
    void RunGdiFullscreen();
    void ShowLauncherControls(bool visible);
    // The music, through the session's sound host.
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
    std::string soundLibraryName = run_tree::kSoundLibrary;
    // Created by the display runs; tests may install their own.
    std::function<std::unique_ptr<DisplayDevice>()> createDisplay;

    LauncherUi* ui;
    int32_t activationState = 0;
    // The plug-ins, the sequences, the frame composer, the music and the
    // loop; on the millisecond clock, presenting on the display run's device.
    PlaybackSession session;
    std::unique_ptr<DisplayDevice> display;  // DirectX run: the exclusive full-screen device
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    std::unique_ptr<DisplayDevice> windowDisplay;  // GDI run: the stretched full-screen window
    Dc* windowDc = nullptr;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;

private:
    template <typename Handler>
    void Guarded(Handler&& handler);
    // Shows a frame on whichever display run is on.
    void Present(Dc* frame);
    void PresentDirectDraw(Dc* frame);
    void PresentGdi(Dc* frame);
    bool SetDirectDrawMode(int32_t width, int32_t height, int32_t bits);
    void SetPriority(bool raised);
    // Lets the launcher and the display deliver their pending events.
    void ProcessMessages();

    uint64_t randomState_ = 1;
    Surface decoration_;
};
