/*
 * Drives every run through one loop. The constructor builds the plug-in manager and the player.
 * StartUp then creates the sequences and surfaces, loads the first sequence, binds the sound
 * library and renders the previews. OpenMusic leaves its outcome in soundOpenedForRun; the first
 * EnterSequence of a run consumes it and resets it to -1, so later sequences just try to start the
 * music. Begin enters the first sequence. Each Step computes the position from the clock, composes
 * and presents the frame, notes its time, feeds the sound and prepares coming effects. When a
 * sequence's end is reached or playing drops, Advance moves on, and End stops everything.
 */
#include "player/session/playback_session.h"

#include <chrono>
#include <cstring>
#include <limits>
#include <new>

#include "frame/frame_facts.h"
#include "platform/run_tree/missing_file.h"
#include "platform/ui/message_box.h"
#include "player/images/image_loader.h"
#include "player/session/frame_stats.h"
#include "player/session/host_message_box.h"
#include "player/session/text_production.h"

namespace {

constexpr const char* kCriticalCaption = "Candlewheel - Critical";
// A load that takes longer shows its progress, at most this often.
constexpr uint32_t kSlowLoadMs = 300;
constexpr uint32_t kProgressIntervalMs = 100;

// Critical start-up failures are shown in a box with an exclamation icon and the fixed critical
// caption.
void Critical(const char* text) {
    ShowMessage(text, kCriticalCaption, MB_ICONEXCLAMATION);
}

}  // namespace

// Computed in double so the product cannot overflow before it is clamped. For example, elapsed
// 1000, rate 0.5 and start 100 give 600. The first test is negated so that a NaN (from a NaN rate)
// also clamps to the maximum; in-range values are truncated toward zero.
int32_t PlaybackSession::PositionAt(uint32_t elapsed, float rate, int32_t start) {
    const double position = static_cast<double>(elapsed) * static_cast<double>(rate) + start;
    if (!(position < static_cast<double>(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    if (position < static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(position);
}

PlaybackSession::PlaybackSession(Clock runClock, Present presentFrame, WaveOutFactory createWaveOut)
    : clock(std::move(runClock)), present(std::move(presentFrame)), ahead_(nullptr) {
    // The player exists at this point, so the effects-ahead helper can be built on it.
    sound.createWaveOut = std::move(createWaveOut);
    // Every name slot is zeroed so that strncpy's copy of at most kNameSize-1 characters is always
    // followed by a terminating zero.
    std::memset(sequenceFiles, 0, sizeof(sequenceFiles));
    pluginManager = new TPluginManager();
    pluginManager->loadImage = LoadImage;
    pluginManager->imageFilter = ImageFilter;
    player = new TPlayer();
    ahead_ = EffectsAhead(player);
}

PlaybackSession::~PlaybackSession() {
    End();
    // End comes first so the sound stops before the sequences go. A lent sequences[0] belongs to
    // the caller and is neither shut down nor deleted.
    for (int32_t i = lent_ ? 1 : 0; i < sequenceCount; ++i) {
        if (sequences[i]) sequences[i]->ShutDownEffects();
        delete sequences[i];
    }
    delete player;
    delete pluginManager;
}

// ---- start-up

void PlaybackSession::AddSequenceFile(const char* name) {
    // Names beyond kMaxSequences and null names are dropped silently.
    if (sequenceCount >= kMaxSequences || !name) return;
    std::strncpy(sequenceFiles[sequenceCount], name, kNameSize - 1);
    ++sequenceCount;
}

void PlaybackSession::SetProduction(const std::string& sequence, const std::string& music) {
    if (!sequence.empty()) {
        // Clears the earlier list so that the given file becomes the only sequence.
        std::memset(sequenceFiles, 0, sizeof(sequenceFiles));
        sequenceCount = 0;
        AddSequenceFile(sequence.c_str());
    }
    if (!music.empty()) musicFile = music;
}

void PlaybackSession::Lend(TSequence* sequence) {
    End();
    sequences[0] = sequence;
    sequenceCount = 1;
    currentSequence = 0;
    lent_ = true;
    player->sequence = sequence;
}

void PlaybackSession::StartPlugins(const std::string& prefix, StatusControl* status) {
    pluginManager->Scan(prefix, status);
}

bool PlaybackSession::CreateSequences() {
    for (int32_t i = 0; i < sequenceCount; ++i) {
        TSequence* sequence = new (std::nothrow) TSequence();
        if (!sequence) return false;
        // Every sequence starts with four empty tracks, as a built text sequence does.
        for (int k = 0; k < 4; ++k) sequence->AppendTrack();
        sequences[i] = sequence;
    }
    return true;
}

bool PlaybackSession::CreateSurfaces() {
    const bool created = player->CreateSurfaces(kFrameWidth, kFrameHeight);
    // The player is pointed at the first sequence even when surface creation failed.
    player->sequence = sequences[0];
    return created;
}

bool PlaybackSession::LoadSequence(int32_t index) {
    if (index < 0 || index >= sequenceCount) return false;
    TSequence* sequence = sequences[index];
    if (!sequence) return false;
    const char* name = sequenceFiles[index];
    // A text is built into a compiled file first; what the build says is
    // shown at once.
    std::string file = name;
    // A text sequence is compiled into the session's temporary folder, which is made on the first
    // text file and kept for later ones. Lines said during the build are joined with newlines and
    // shown as one notice.
    if (IsTextSequence(name)) {
        if (!textBuilds_) textBuilds_ = std::make_unique<TemporaryFolder>();
        std::string said;
        file = CompiledSequenceFile(name, pluginManager, textBuilds_.get(),
                                    [&said](const std::string& line) { said += line + "\n"; });
        // Drops the newline that follows the last line said.
        if (!said.empty()) said.pop_back();
        if (!said.empty()) ShowNotice(said);
        if (file.empty()) return false;
    }
    // A long load shows how far it has come.
    const uint32_t started = clock();
    // Progress stays silent for the first 300 ms of a load, then reports at most every 100 ms.
    // Unsigned subtraction keeps the intervals right across a clock wrap. The percentage is
    // computed in 64 bits so read*100 cannot overflow; for example, 3,000,000 of 6,000,000 gives
    // 50.
    uint32_t shown = started;
    auto progress = [&](int32_t read, int32_t total) {
        const uint32_t now = clock();
        if (total <= 0 || now - started < kSlowLoadMs || now - shown < kProgressIntervalMs) return;
        shown = now;
        if (onLoadProgress) onLoadProgress(static_cast<int32_t>(int64_t{read} * 100 / total));
    };
    if (sequence->Load(file.c_str(), pluginManager, progress)) return true;
    // With blockFile set, the load fails without the open-problem notice.
    if (sequence->blockFile) return false;
    // Load says nothing about a file that does not open; the user learns
    // which path was tried.
    const std::string problem = FileOpenProblem(name);
    // The problem is looked up for the name as given, not for a compiled file built from it.
    if (!problem.empty())
        ShowNotice(std::string("Could not open the sequence file ") + name + " (" + problem + ").");
    return false;
}

std::string PlaybackSession::LoadSoundLibrary(const std::string& libraryPath) {
    return sound.Bind(libraryPath);
}

Dc* PlaybackSession::PreviewFrame(int index, int count) {
    TSequence* sequence = player->sequence;
    const int32_t s = sequence ? sequence->StartPosition() : -1;
    const int32_t e = sequence ? sequence->EndPosition() : -1;
    // In 64 bits: start and end may lie across the whole position range.
    const int64_t step = count > 0 ? (int64_t{e} - s) / count : 0;
    // For example, start 0, end 8000 and count 8 give a step of 1000, so frames are composed at 0,
    // 1000, ..., 7000. A count of 0 composes every frame at the start. With no sequence, the start
    // is -1.
    return player->RenderAt(static_cast<int32_t>(s + index * step));
}

bool PlaybackSession::StartUp(const StartUpSteps& steps) {
    auto status = [&steps](const char* text) {
        if (steps.status) steps.status(text);
    };
    StartPlugins(steps.pluginPrefix, steps.scanStatus);
    status("Initializing sequences...");
    if (!CreateSequences()) {
        Critical("Could not sequence.");
        return false;
    }
    if (!CreateSurfaces()) {
        Critical("Could not initialize surfaces.");
        return false;
    }
    status("Loading sequence...");
    // The result is not checked: start-up goes on even if the first sequence did not load.
    LoadSequence(0);
    status("Rendering preview frames...");
    // The sound library is bound only after the status has already announced the previews.
    const std::string failure = LoadSoundLibrary(steps.soundLibraryPath);
    if (!failure.empty()) {
        ShowNotice(failure);
        return false;
    }
    for (int i = 0; i < steps.previewCount; ++i) {
        Dc* frame = PreviewFrame(i, steps.previewCount);
        if (!frame) {
            Critical("Failed to render.");
            return false;
        }
        if (steps.preview) steps.preview(i, frame);
    }
    return true;
}

// ---- the music

bool PlaybackSession::OpenMusic() {
    // soundOpenedForRun becomes 1 or 0 here, and that is what the first sequence of the next run
    // reads.
    soundOpenedForRun = sound.Open(musicFile.c_str(), musicRate, 1, musicSkipMilliseconds) ? 1 : 0;
    return soundOpenedForRun == 1;
}

// ---- the run

void PlaybackSession::Begin(int32_t first, int32_t from) {
    // A plug-in's notice must not stop the show.
    if (!notices_) notices_ = std::make_unique<PluginNoticesToStandardError>();
    // At 60 Hz a frame lasts 1000/60, about 16.67 ms; a refresh rate of 0 falls back to
    // kDefaultRefreshRate.
    musicClock.SetFrameMilliseconds(1000.0 / RefreshRate());
    musicClock.Restart();
    if (frameStats) frameStats->refreshRate = RefreshRate();
    running_ = true;
    stopped_ = false;
    currentSequence = first;
    // A `first` out of range leaves the player without a sequence. EnterSequence then makes end
    // equal start, so the first Step advances at once.
    player->sequence = first >= 0 && first < sequenceCount ? sequences[first] : nullptr;
    EnterSequence(from);
}

void PlaybackSession::EnterSequence(int32_t from) {
    const TSequence* sequence = player->sequence;
    const int32_t s = sequence ? sequence->StartPosition() : -1;
    // kFromStart (INT32_MIN) stands for the sequence's own start; any other value is taken as a
    // position.
    start_ = from == kFromStart ? s : from;
    end_ = sequence ? sequence->EndPosition() : start_;
    position_ = start_;
    playing = 1;
    // The first second's effects are prepared before the music and the
    // clock start.
    comingSecond_ = sequence ? EffectsAhead::SecondOf(sequence->rate) : 0;
    // The effects due in the first second are prepared before the clock starts. This happens only
    // when the range is not empty and the music state is 1 or -1, which is the case for every
    // sequence after the first.
    if (soundOpenedForRun != 0 && start_ < end_) {
        while (ahead_.PrepareNext(start_ - 1, comingSecond_)) {
        }
    }
    // A failed OpenMusic (0) plays nothing for the whole first sequence.
    if (soundOpenedForRun == 0) {
        playing = 0;  // no wave device; the notice came before the run
    } else if (!musicFile.empty() &&
               !sound.Start(musicFile.c_str(), musicRate, 1, musicSkipMilliseconds) &&
               musicRequired) {
        // When the music does not start, the sequence plays nothing only if musicRequired is set;
        // otherwise it plays silent.
        playing = 0;
    }
    // Resetting to -1 makes later sequences skip the OpenMusic check. The clock is read after
    // this, so time spent in sound start-up is not counted as playback.
    soundOpenedForRun = -1;
    // The clock starts once the start-up messages are answered: time spent
    // in a message box is not playback.
    startTime_ = clock();
}

bool PlaybackSession::Advance() {
    // currentSequence is incremented even when this returns false. The previous sequence's effects
    // are shut down before the next one loads.
    ++currentSequence;
    if (stopped_ || currentSequence >= sequenceCount) return false;
    if (sequences[currentSequence - 1]) sequences[currentSequence - 1]->ShutDownEffects();
    player->sequence = sequences[currentSequence];
    LoadSequence(currentSequence);
    EnterSequence(kFromStart);
    return true;
}

bool PlaybackSession::Step() {
    if (!running_) return false;
    // Loops so that several empty or non-playing sequences in a row are skipped in one Step.
    while (!(position_ < end_ && playing)) {
        if (!Advance()) {
            End();
            return false;
        }
    }
    TSequence* sequence = player->sequence;
    // Unsigned subtraction gives the right elapsed time across a wrap of the millisecond counter.
    position_ = PositionAt(clock() - startTime_, sequence->rate, start_);
    Dc* frame = player->RenderAt(position_);
    if (present) present(frame);
    // The frame's instant is taken after present, so the interval includes presentation.
    const auto shown = std::chrono::steady_clock::now();
    if (frameStats) frameStats->Shown(shown, currentSequence, position_);
    sound.Feed();
    sequence->ReleasePassedEffects(position_);
    // Effects starting within the coming second are prepared while half a
    // refresh is left after the frame (one at least).
    const auto preparing = std::chrono::microseconds(500000 / RefreshRate());
    // The budget is half a refresh in microseconds: at 60 Hz it is 8333 µs, at 144 Hz 3472 µs.
    // PrepareNext is evaluated before the time check, so one pending effect is prepared each frame
    // even when the budget is already spent.
    while (ahead_.PrepareNext(position_, comingSecond_) &&
           std::chrono::steady_clock::now() - shown < preparing) {
    }
    if (pumpEvents) pumpEvents();
    return true;
}

uint32_t PlaybackSession::HeardClock() {
    using namespace std::chrono;
    // Steady-clock milliseconds serve as the wall time that musicClock uses to smooth the heard
    // position.
    const double wall =
        duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    const double now = musicClock.Update(wall, sound.HeardMilliseconds());
    // Going through uint64_t keeps the low 32 bits, so this clock wraps like the Clock type
    // expects.
    return static_cast<uint32_t>(static_cast<uint64_t>(now));
}

void PlaybackSession::Run(int32_t first) {
    Begin(first);
    while (Step()) {
    }
}

void PlaybackSession::Stop() {
    // stopped_ makes Advance refuse the next sequence; playing 0 ends the current one at the next
    // Step.
    stopped_ = true;
    playing = 0;
}

void PlaybackSession::End() {
    sound.Stop();
    playing = 0;
    running_ = false;
    // Destroying the guard puts plug-in notices back to the routing they had before Begin.
    notices_.reset();
}
