#include "player/shell/main_form.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "missing_file.h"
#include "platform/dynlib/dynlib.h"
#include "platform/ui/message_box.h"
#include "player/images/image_loader.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"
#include "player/shell/display_device_factory.h"

namespace {

constexpr const char* kCriticalCaption = "Candlewheel - Critical";
constexpr const char* kFirstSequence = "../data/rot.cwk";
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;
constexpr int kTimerInterval = 500;
// A load that takes longer shows its progress, at most this often.
constexpr uint32_t kSlowLoadMs = 300;
constexpr uint32_t kProgressIntervalMs = 100;

// The decorative strip at the launcher's left edge: dusk colours with a few
// horizontal bands.
void PaintDecoration(Surface& picture) {
    for (int y = 0; y < picture.Height(); ++y) {
        const int t = y * 255 / (picture.Height() - 1);
        uint32_t colour =
            static_cast<uint32_t>((40 + t * 3 / 4) << 16 | (20 + t / 3) << 8 | (90 - t / 4));
        if (y % 24 < 2) colour = 0xE0C080;
        for (int x = 0; x < picture.Width(); ++x)
            picture.Pixels()[y * picture.Width() + x] = colour;
    }
}

}  // namespace

TForm1::TForm1(LauncherUi* launcherUi) : ui(launcherUi), decoration_(34, 192) {
    exitProcess = [](int code) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::exit(code);
    };
    programPath = ProgramPath();
    clock = [this] { return RunClock(); };
    createDisplay = CreateDisplayDevice;
    sound.createWaveOut = CreateWaveOutDevice;
    std::memset(sequenceFiles, 0, sizeof(sequenceFiles));
    sequenceCount = 0;
    AddSequenceFile(kFirstSequence);
    PaintDecoration(decoration_);
}

TForm1::~TForm1() {
    // The process normally ends without tearing down; tests destroy forms.
    StopSound();
    for (int32_t i = 0; i < sequenceCount; ++i) {
        if (sequences[i]) sequences[i]->ShutDownEffects();
        delete sequences[i];
    }
    delete player;
    delete pluginManager;
}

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
    c[RadioButton1].enabled = false;
    c[RadioButton3].checked = true;
    c[CheckBox1].checked = true;
    c[Label1].status = true;
    return c;
}

std::string TForm1::PluginDirectoryPrefix(const std::string& path) {
    auto isSeparator = [](char ch) { return ch == '\\' || ch == '/'; };
    // Cut the file name and its separator, then the program's folder name.
    size_t end = path.size();
    while (end > 0 && !isSeparator(path[end - 1])) --end;
    if (end == 0) return std::string();
    std::string folder = path.substr(0, end - 1);
    size_t cut = folder.size();
    while (cut > 0 && !isSeparator(folder[cut - 1])) --cut;
    if (cut == 0) return std::string();
    std::string prefix = folder.substr(0, cut);
    for (size_t i = 1; i < prefix.size(); ++i)
        if (prefix[i] == '\\') prefix[i] = '/';
    return prefix + "plugins/";
}

void TForm1::CreateWindow() {
    ui->Create(Layout(), Controls(), this);
    ui->SetPicture(Image1, *decoration_.GetDc());
}

void TForm1::AddSequenceFile(const char* name) {
    if (sequenceCount >= kMaxSequences || !name) return;
    std::strncpy(sequenceFiles[sequenceCount], name, kNameSize - 1);
    ++sequenceCount;
}

void TForm1::SetStatus(const std::string& text) {
    ui->SetText(Label1, text);
    ui->RepaintNow();
}

void TForm1::StartPlugins() {
    pluginManager = new TPluginManager();
    pluginManager->loadImage = LoadImage;
    pluginManager->imageFilter = ImageFilter;
    pluginManager->Scan(PluginDirectoryPrefix(programPath), this);
}

void TForm1::Critical(const char* text) {
    ShowMessage(text, kCriticalCaption, MB_ICONEXCLAMATION);
    exitProcess(0);
}

void TForm1::FormActivate() {
    if (activationState != 0) return;
    activationState = -1;
    ui->RepaintNow();
    StartPlugins();
    ui->SetText(Label1, "Initializing sequences...");
    for (int32_t i = 0; i < sequenceCount; ++i) {
        TSequence* sequence = new (std::nothrow) TSequence();
        if (!sequence) Critical("Could not sequence.");
        for (int k = 0; k < 4; ++k) sequence->AppendTrack();
        sequences[i] = sequence;
    }
    player = new TPlayer();
    if (!player->CreateSurfaces(kFrameWidth, kFrameHeight))
        Critical("Could not initialize surfaces.");
    player->sequence = sequences[0];
    ui->SetText(Label1, "Loading sequence...");
    ui->RepaintNow();
    LoadSequence(0);
    ui->SetText(Label1, "Rendering preview frames...");
    ui->RepaintNow();
    LoadSoundLibrary();

    TSequence* sequence = player->sequence;
    const int32_t s = sequence ? sequence->StartPosition() : -1;
    const int32_t e = sequence ? sequence->EndPosition() : -1;
    // In 64 bits: start and end may lie across the whole position range.
    const int64_t step = (int64_t{e} - s) / 8;
    Dc* strip = ui->Canvas(Image2);
    const int tileWidth = strip ? strip->width / 8 : 0;
    for (int i = 0; i < 8; ++i) {
        Dc* frame = player->RenderAt(static_cast<int32_t>(s + i * step));
        if (!frame) Critical("Failed to render.");
        if (strip)
            StretchBlt(strip, i * tileWidth, 0, tileWidth, strip->height, frame, 0, 0,
                       player->width, player->height);
    }
    ui->Refresh(Image2);
    ui->SetTimer(true, kTimerInterval);
    ui->InstallKeyHook(true);
    activationState = 1;
    ui->SetText(Label1, "Ready.");
}

void TForm1::LoadSequence(int32_t index) {
    TSequence* sequence = sequences[index];
    if (!sequence) return;
    const char* name = sequenceFiles[index];
    // A long load shows how far it has come on the status line.
    const uint32_t started = clock();
    uint32_t shown = started;
    auto progress = [&](int32_t read, int32_t total) {
        const uint32_t now = clock();
        if (total <= 0 || now - started < kSlowLoadMs || now - shown < kProgressIntervalMs) return;
        shown = now;
        ui->SetText(Label1,
                    "Loading sequence... " + std::to_string(int64_t{read} * 100 / total) + "%");
        ui->RepaintNow();
    };
    if (sequence->Load(name, pluginManager, progress) || sequence->blockFile) return;
    // Load says nothing about a file that does not open; the user learns
    // which path was tried.
    const std::string problem = FileOpenProblem(name);
    if (!problem.empty())
        ShowNotice(std::string("Could not open the sequence file ") + name + " (" + problem + ").");
}

void TForm1::LoadSoundLibrary() {
    // By its full path beside the program, never a library of the same name
    // found elsewhere.
    const bool bare = soundLibraryName.find('/') == std::string::npos;
    const size_t folderEnd = programPath.find_last_of('/');
    const std::string path = bare && folderEnd != std::string::npos
                                 ? programPath.substr(0, folderEnd + 1) + soundLibraryName
                                 : soundLibraryName;
    const std::string failure = sound.Bind(path);
    if (failure.empty()) return;
    ShowNotice(failure);
    exitProcess(0);
}

void TForm1::StartSound(const char* fileName, int32_t outputRate, int32_t stereo) {
    if (!sound.Start(fileName, outputRate, stereo)) playing = 0;
}

void TForm1::FeedSound() {
    sound.Feed();
}

void TForm1::StopSound() {
    sound.Stop();
}

int32_t TForm1::NextRandom() {
    randomState_ = randomState_ * 1486058704437ULL + 1;
    return static_cast<int32_t>((randomState_ >> 32) & 0x7FFFFFFF);
}

void TForm1::Timer1Timer() {
    if (!player || !player->sequence) return;
    const int32_t s = player->sequence->StartPosition();
    const int32_t e = player->sequence->EndPosition();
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
    ui->SetTimer(false, kTimerInterval);
    ui->SetText(Label1, "Initializing playback device.");
    currentSequence = 0;
    const bool realtime = ui->Checked(CheckBox1);
    if (realtime) SetPriority(true);
    if (ui->Checked(RadioButton1)) ShowNotice("Coming soon...");
    // The music's start-up, and any message it shows, comes before a display
    // run takes the window over; the run only starts it playing.
    if (ui->Checked(RadioButton2) || ui->Checked(RadioButton3))
        soundOpenedForRun = sound.Open(kMusicFile, kMusicRate, 1) ? 1 : 0;
    if (ui->Checked(RadioButton2)) RunGdiFullscreen();
    if (ui->Checked(RadioButton3)) RunDirectDraw();
    if (realtime) SetPriority(false);
    exitProcess(0);
}

void TForm1::Button2Click() {
    exitProcess(0);
}

void TForm1::RadioButton1Click() {
    ui->SetChecked(CheckBox1, false);
}

void TForm1::OnAppMessage(bool keyDown, bool systemKey) {
    if (keyDown && !systemKey) playing = 0;
}

template <typename Handler>
void TForm1::Guarded(Handler&& handler) {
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
            default:
                break;
        }
    });
}
