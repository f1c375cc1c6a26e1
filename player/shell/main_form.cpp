/*
 * Runs the launcher form. The constructor wires the playback session to this form's clock,
 * presenter, event pump and load-progress label, then paints the left-edge decoration. The first
 * activation starts the session up: plug-ins, sound library and eight preview tiles drawn into
 * Image2. After that, a timer renders a random moment of the player's sequence into PaintBox1. Run
 * stops that timer, opens the music, plays through the chosen display run and ends the process,
 * while Exit ends it at once; each UI event passes through Guarded, so a std::exception becomes a
 * notice instead of leaving the message loop.
 */
#include "player/shell/main_form.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/devices/platform_devices.h"
#include "platform/dynlib/dynlib.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kTimerInterval = 500;
constexpr int kPreviewCount = 8;

// The decorative strip at the launcher's left edge: dusk colours with a few
// horizontal bands.
void PaintDecoration(Surface& picture) {
    for (int y = 0; y < picture.Height(); ++y) {
        // t runs from 0 to 255 down the strip. On the last row the three channels (bits 16, 8 and
        // 0) are 40+191, 20+85 and 90-63, which is 231, 105 and 27.
        const int t = y * 255 / (picture.Height() - 1);
        uint32_t colour =
            static_cast<uint32_t>((40 + t * 3 / 4) << 16 | (20 + t / 3) << 8 | (90 - t / 4));
        // Rows 0-1, 24-25, 48-49 and so on are overwritten with the band colour.
        if (y % 24 < 2) colour = 0xE0C080;
        for (int x = 0; x < picture.Width(); ++x)
            picture.Pixels()[y * picture.Width() + x] = colour;
    }
}

}  // namespace

TForm1::TForm1(LauncherUi* launcherUi)
    : ui(launcherUi),
      session([this] { return session.HeardClock(); }, [this](Dc* frame) { Present(frame); },
              CreateWaveOutDevice),
      decoration_(34, 192) {
    exitProcess = [](int code) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::exit(code);
    };
    programPath = ProgramPath();
    createDisplay = CreateDisplayDevice;
    session.musicFile = kMusicFile;
    session.pumpEvents = [this] { ProcessMessages(); };
    session.onLoadProgress = [this](int32_t percent) {
        ui->SetText(Label1, "Loading sequence... " + std::to_string(percent) + "%");
        ui->RepaintNow();
    };
    AddSequenceFile(run_tree::kFirstSequence);
    PaintDecoration(decoration_);
}

// The process normally ends without tearing down; tests destroy forms, and
// the session with them.
TForm1::~TForm1() = default;

FormSpec TForm1::Layout() {
    FormSpec form;
    form.caption = "Mirador 77";
    form.clientWidth = 405;
    form.clientHeight = 226;
    form.fontName = "MS Sans Serif";
    form.fontPoints = 8;
    return form;
}

std::vector<ControlSpec> TForm1::Controls() {
    using K = ControlKind;
    std::vector<ControlSpec> c = {
        {Image1, K::Picture, "Image1", 0, 0, 33, 226, "", -1},
        {Label2, K::Label, "Label2", 40, 8, 107, 13, "Mirador 77 (1999)", -1},
        {Image2, K::Picture, "Image2", 32, 24, 377, 41, "", -1},
        {PaintBox1, K::PaintBox, "PaintBox1", 248, 8, 137, 97, "", -1},
        {RadioButton1, K::RadioButton, "RadioButton1", 40, 72, 89, 17, "GDI Window", 2},
        {RadioButton2, K::RadioButton, "RadioButton2", 40, 88, 201, 17,
         "GDI Fullscreen (slow, fail safe only!)", 3},
        {RadioButton3, K::RadioButton, "RadioButton3", 40, 104, 201, 17,
         "DirectX Fullscreen (recommended)", 4},
        {CheckBox1, K::CheckBox, "CheckBox1", 40, 128, 161, 17, "Force realtime priority", 5},
        {Button2, K::PushButton, "Button2", 240, 192, 75, 25, "Exit", 1},
        {Button1, K::PushButton, "Button1", 320, 192, 75, 25, "Run", 0},
        {Label1, K::Label, "Label1", 40, 208, 193, 13, "Status: Initializing.", -1},
    };
    // Indexing by control id only works while the list above stays in LauncherControl order.
    c[RadioButton1].enabled = false;
    c[RadioButton3].checked = true;
    c[CheckBox1].checked = true;
    c[Label1].status = true;
    return c;
}

std::string TForm1::PluginDirectoryPrefix(const std::string& path) {
    return run_tree::PluginDirectoryPrefix(path);
}

void TForm1::CreateWindow() {
    ui->Create(Layout(), Controls(), this);
    ui->SetPicture(Image1, *decoration_.GetDc());
}

void TForm1::AddSequenceFile(const char* name) {
    session.AddSequenceFile(name);
}

void TForm1::SetStatus(const std::string& text) {
    ui->SetText(Label1, text);
    ui->RepaintNow();
}

void TForm1::StartPlugins() {
    session.StartPlugins(PluginDirectoryPrefix(programPath), this);
}

void TForm1::FormActivate() {
    // 0 means not started, -1 means start-up is under way and 1 means done. Any later activation
    // returns here, including one that arrives before start-up finishes.
    if (activationState != 0) return;
    activationState = -1;
    ui->RepaintNow();
    PlaybackSession::StartUpSteps steps;
    steps.pluginPrefix = PluginDirectoryPrefix(programPath);
    steps.soundLibraryPath = run_tree::LibraryBesideProgram(programPath, soundLibraryName);
    steps.scanStatus = this;
    steps.status = [this](const char* text) {
        ui->SetText(Label1, text);
        ui->RepaintNow();
    };
    steps.previewCount = kPreviewCount;
    Dc* strip = ui->Canvas(Image2);
    // Gives eight equal tiles across Image2. A 377-pixel strip, for example, gives 47-pixel tiles
    // at x = 0, 47, ..., 329, and the one pixel left over is never painted.
    const int tileWidth = strip ? strip->width / kPreviewCount : 0;
    steps.preview = [&](int i, Dc* frame) {
        if (strip)
            StretchBlt(strip, i * tileWidth, 0, tileWidth, strip->height, frame, 0, 0,
                       session.player->width, session.player->height);
    };
    // What failed has been shown; the program cannot go on.
    if (!session.StartUp(steps)) {
        // The return is needed because a replaced exitProcess may come back, and the form must not
        // then go on to the timer and key hook.
        exitProcess(0);
        return;
    }
    ui->Refresh(Image2);
    ui->SetTimer(true, kTimerInterval);
    ui->InstallKeyHook(true);
    activationState = 1;
    ui->SetText(Label1, "Ready.");
}

void TForm1::LoadSequence(int32_t index) {
    session.LoadSequence(index);
}

void TForm1::LoadSoundLibrary() {
    const std::string failure =
        session.LoadSoundLibrary(run_tree::LibraryBesideProgram(programPath, soundLibraryName));
    if (failure.empty()) return;
    ShowNotice(failure);
    // A non-empty string is the notice naming what could not be bound.
    exitProcess(0);
}

void TForm1::StartSound(const char* fileName, int32_t outputRate, int32_t stereo) {
    // A failed start clears session.playing, the same flag a key press clears in OnAppMessage.
    if (!session.sound.Start(fileName, outputRate, stereo)) session.playing = 0;
}

void TForm1::FeedSound() {
    session.sound.Feed();
}

void TForm1::StopSound() {
    session.sound.Stop();
}

int32_t TForm1::NextRandom() {
    // Linear congruential step; the unsigned state wraps modulo 2^64. The result is bits 32-62 of
    // the new state, so it is never negative. From the initial state 1 the new state is
    // 1,486,058,704,438, and its bits from 32 up give 346.
    randomState_ = randomState_ * 1486058704437ULL + 1;
    return static_cast<int32_t>((randomState_ >> 32) & 0x7FFFFFFF);
}

void TForm1::Timer1Timer() {
    TPlayer* player = session.player;
    if (!player || !player->sequence) return;
    const int32_t s = player->sequence->StartPosition();
    const int32_t e = player->sequence->EndPosition();
    // Picks a position in [s, e): with s = 0, e = 1000 and a draw of 346 it renders position 346.
    // An empty range renders s itself and so never takes a zero modulus.
    const int32_t position = e == s ? s : static_cast<int32_t>(s + NextRandom() % (int64_t{e} - s));
    Dc* frame = player->RenderAt(position);
    Dc* box = ui->Canvas(PaintBox1);
    if (frame && box)
        StretchBlt(box, 0, 0, box->width, box->height, frame, 0, 0, player->width, player->height);
    ui->Refresh(PaintBox1);
}

void TForm1::SetPriority(bool raised) {
    // The highest priority the system grants this process; the audio thread
    // that the wave device starts later inherits it. Refused without the
    // right to raise it, which leaves the priority as it was.
    setpriority(PRIO_PROCESS, 0, raised ? -20 : 0);
}

void TForm1::Button1Click() {
    // Stops the preview timer so no preview tick comes during the run.
    ui->SetTimer(false, kTimerInterval);
    ui->SetText(Label1, "Initializing playback device.");
    // Playback always begins at the first sequence.
    session.currentSequence = 0;
    const bool realtime = ui->Checked(CheckBox1);
    if (realtime) SetPriority(true);
    // The window mode starts disabled in Controls and only shows this notice. With neither
    // full-screen option chosen, the click then falls through to the exit.
    if (ui->Checked(RadioButton1)) ShowNotice("Coming soon...");
    // The music's start-up, and any message it shows, comes before a display
    // run takes the window over; the run only starts it playing.
    if (ui->Checked(RadioButton2) || ui->Checked(RadioButton3)) session.OpenMusic();
    if (ui->Checked(RadioButton2)) RunGdiFullscreen();
    if (ui->Checked(RadioButton3)) RunDirectDraw();
    // Priority is put back before the exit, and only when it was raised.
    if (realtime) SetPriority(false);
    exitProcess(0);
}

void TForm1::Button2Click() {
    exitProcess(0);
}

void TForm1::RadioButton1Click() {
    // Choosing the window mode unchecks the realtime box.
    ui->SetChecked(CheckBox1, false);
}

void TForm1::OnAppMessage(bool keyDown, bool systemKey) {
    // Any non-system key press ends playback by clearing session.playing. OnKeyDown and the
    // display devices' event pumps both arrive here.
    if (keyDown && !systemKey) session.playing = 0;
}

template <typename Handler>
void TForm1::Guarded(Handler&& handler) {
    // Only exceptions derived from std::exception are caught. Their what() text is shown, and the
    // rest of the handler's work is skipped.
    try {
        handler();
    } catch (const std::exception& e) {
        ShowNotice(e.what());
    }
}

void TForm1::OnActivate() {
    Guarded([this] { FormActivate(); });
}

void TForm1::OnTimer() {
    Guarded([this] { Timer1Timer(); });
}

void TForm1::OnClick(int controlId) {
    Guarded([this, controlId] {
        switch (controlId) {
            case Button1:
                Button1Click();
                break;
            case Button2:
                Button2Click();
                break;
            case RadioButton1:
                RadioButton1Click();
                break;
            // Clicks on any other control do nothing here.
            default:
                break;
        }
    });
}
