/*
 * Captures a production into a video file. CaptureRun ties three parts together. The playback
 * session reads the virtual clock, hands each composed frame to Present, and plays music through
 * the capture sound card into the file's sound track. Run creates the file, does the start-up work
 * and the session's loop, then chooses the result and finishes or drops the file. Present runs
 * once per frame: it writes the frame, moves the clock on one frame, and plays sound up to the new
 * time. It also stops the session on a failed write, on Stop or on Ctrl-C. CaptureCommand wraps a
 * run with a progress line and the reports.
 */
#include "player/capture/capture_run.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "capture_progress.h"
#include "frame/frame_facts.h"
#include "platform/surface/dc.h"
#include "platform/wave/capture_sound_card.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"
#include "virtual_clock.h"

namespace {

// The music's format as the playback loop starts it.
constexpr auto kSoundRate = static_cast<uint32_t>(SoundHost::kMusicRate);
constexpr uint16_t kSoundChannels = 2;
// As many as the launcher shows: each is composed, as in a launcher's start.
constexpr int kPreviewCount = 8;

// volatile sig_atomic_t is the type a signal handler may set and the main code read.
volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
    interrupted = 1;
}

// SIGINT sets `interrupted` while it lives; a second Ctrl-C ends the program
// at once (the file then keeps its temporary name).
class InterruptScope {
public:
    InterruptScope() {
        interrupted = 0;
        struct sigaction action = {};
        action.sa_handler = OnInterrupt;
        // SA_RESETHAND puts back the default action once the first SIGINT arrives, which is why a
        // second Ctrl-C ends the program. SA_RESTART resumes system calls the signal interrupted.
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigemptyset(&action.sa_mask);
        // The handler in place before is kept so the destructor can put it back.
        sigaction(SIGINT, &action, &previous_);
    }
    ~InterruptScope() {
        sigaction(SIGINT, &previous_, nullptr);
        // Cleared so a Ctrl-C caught during this run does not carry over to a later one.
        interrupted = 0;
    }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    struct sigaction previous_ = {};
};

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// User plus system time of the whole process, so the encoder's threads are counted as well.
double ProcessorSeconds() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

CaptureRun::CaptureRun(const std::string& programPath, const CaptureOptions& options)
    : programPath_(programPath), options_(options) {
    clock_ = std::make_unique<VirtualClock>(options.framesPerSecond);
    // The card's sink puts samples into the file's sound track; it yields false while no file
    // exists.
    card_ = std::make_unique<CaptureSoundCard>(
        kSoundRate, kSoundChannels, [this](const int16_t* samples, size_t frameCount) {
            return file_ && file_->AddSound(samples, frameCount);
        });
    // The time of the card's latest write lets Present split each frame's time between music and
    // composing.
    card_->onWrite = [this] { lastWrite_ = std::chrono::steady_clock::now(); };
    // The session reads the virtual clock rather than the wall clock, so playback advances exactly
    // one frame's worth per Present, however fast the capture runs.
    session_ = std::make_unique<PlaybackSession>([this] { return clock_->Milliseconds(); },
                                                 [this](Dc* frame) { Present(frame); },
                                                 [this] { return card_->CreateDevice(); });
    session_->musicFile = run_tree::kMusicFile;
    session_->AddSequenceFile(run_tree::kFirstSequence);
    session_->SetProduction(options.sequence, options.music);
}

// End runs while every member, the card included, is still alive.
CaptureRun::~CaptureRun() {
    // The sound host's device lives on this run's card.
    session_->End();
}

CaptureResult CaptureRun::Run() {
    const auto start = std::chrono::steady_clock::now();
    const double processorStart = ProcessorSeconds();
    // Ctrl-C from here on stops the capture after the frame being made.
    InterruptScope interrupt;
    VideoFileFormat format;
    format.width = options_.width;
    format.height = options_.height;
    format.framesPerSecond = options_.framesPerSecond;
    format.sampleRate = static_cast<int>(kSoundRate);
    format.channels = kSoundChannels;
    // The file is created before start-up, so a bad path fails before any start-up work. Create
    // fills error_ itself.
    file_ = VideoFile::Create(options_.path, format, &error_);
    if (!file_) return CaptureResult::Failed;

    PlaybackSession::StartUpSteps steps;
    steps.pluginPrefix = run_tree::PluginDirectoryPrefix(programPath_);
    steps.soundLibraryPath = run_tree::LibraryBesideProgram(programPath_, soundLibraryName);
    steps.previewCount = kPreviewCount;
    const bool started = session_->StartUp(steps);
    if (started) {
        // started_ is the base for the speed shown in progress. lastPresent_ makes the first
        // frame's compose time count from here.
        started_ = lastPresent_ = std::chrono::steady_clock::now();
        times_.startUp = Seconds(started_ - start);
        session_->Run(0);
        times_.file = file_->Times();
    }

    CaptureResult result = stopped_ ? CaptureResult::Stopped : CaptureResult::Complete;
    const auto finishing = std::chrono::steady_clock::now();
    // Checked in order: start-up, a failed write, no frames, then Finish. The first that applies
    // sets error_, and Finish runs only when none of the others did.
    if (!started) {
        error_ = "The production could not be started.";
        result = CaptureResult::Failed;
    } else if (failed_) {
        error_ = file_->Error();
        result = CaptureResult::Failed;
    } else if (frames_ == 0) {
        error_ = "Nothing to capture: the production shows no frame.";
        result = CaptureResult::Failed;
    } else if (!file_->Finish()) {
        error_ = file_->Error();
        result = CaptureResult::Failed;
    }
    if (result == CaptureResult::Failed) file_.reset();  // and its file with it
    const auto end = std::chrono::steady_clock::now();
    times_.finish = Seconds(end - finishing);
    times_.total = Seconds(end - start);
    // The difference over the run covers every thread, so it can exceed the wall time.
    times_.processor = ProcessorSeconds() - processorStart;
    return result;
}

void CaptureRun::Present(Dc* frame) {
    const auto now = std::chrono::steady_clock::now();
    double compose = 0;
    // When the card wrote after the last frame, the span up to that write counts as music and only
    // the rest as composing. For example: last present at 0 ms, write at 4 ms, now 10 ms gives 4
    // ms of music and 6 ms of composing.
    if (lastWrite_ > lastPresent_) {
        times_.music += Seconds(lastWrite_ - lastPresent_);
        compose = Seconds(now - lastWrite_);
    } else {
        compose = Seconds(now - lastPresent_);
    }
    times_.compose += compose;
    // After a stop or failure, frames the loop still composes are not written; the session is told
    // to stop again.
    if (stopped_ || failed_) {
        EndRun();
        lastPresent_ = std::chrono::steady_clock::now();
        return;
    }
    // At a new sequence, its position restarts from the current frame count.
    if (session_->currentSequence != sequence_) {
        sequence_ = session_->currentSequence;
        sequenceStart_ = frames_;
    }
    const TPlayer* player = session_->player;
    bool written = false;
    // A frame without pixels or with no size is replaced by black, so the video keeps one frame
    // per clock step.
    if (frame && frame->pixels && frame->width > 0 && frame->height > 0) {
        written = file_->AddFrame(frame->pixels, frame->width, frame->height);
    } else {
        // No frame composed: black, at the frame's size.
        const int w = player && player->width > 0 ? player->width : kFrameWidth;
        const int h = player && player->height > 0 ? player->height : kFrameHeight;
        black_.assign(static_cast<size_t>(w) * h, 0);
        written = file_->AddFrame(black_.data(), w, h);
    }
    stats_.Add(compose * 1000, session_->currentSequence, session_->Position());
    // The clock advances before the sound is played, so the sound reaches the end of this frame.
    // After frame n it stands at (n+1) × rate / fps sample frames; at a rate of 44100 and 60 fps
    // that is 735 per frame.
    clock_->Advance();
    // The && skips the sound when the frame write already failed.
    written = written && card_->PlayUntil(clock_->SampleTime(static_cast<int>(kSoundRate)));
    // Only frames whose video and sound were both written are counted.
    if (written) ++frames_;
    if (!written) {
        failed_ = true;
        EndRun();
    } else if (stop_ || interrupted) {
        stopped_ = true;
        EndRun();
    }
    Report();
    lastPresent_ = std::chrono::steady_clock::now();
}

void CaptureRun::EndRun() {
    // The sequence ends at once, and no later sequence is reached.
    session_->Stop();
}

void CaptureRun::Report() {
    if (!onProgress) return;
    CaptureProgress p;
    p.frames = frames_;
    // Sessions count sequences from 0; progress shows them from 1.
    p.sequence = session_->currentSequence + 1;
    p.sequenceCount = session_->sequenceCount;
    // The position comes from the frames written, not from the session: frames since the sequence
    // began, divided by fps.
    p.position = static_cast<double>(frames_ - sequenceStart_) / options_.framesPerSecond;
    const TSequence* sequence = session_->player ? session_->player->sequence : nullptr;
    // Length is filled only when the sequence has a positive rate; otherwise it stays 0, which
    // progress treats as unknown. For example, 600000 units at rate 10 gives 600000 / 10 / 1000 =
    // 60 s.
    if (sequence && sequence->rate > 0) {
        const double units = static_cast<double>(sequence->EndPosition()) -
                             static_cast<double>(sequence->StartPosition());
        p.length = units / static_cast<double>(sequence->rate) / 1000.0;
    }
    const double wall = Seconds(std::chrono::steady_clock::now() - started_);
    // Before any wall time has passed, the speed is 0, which also turns off the time-left
    // estimate.
    p.speed = wall > 0 ? static_cast<double>(frames_) / wall : 0;
    onProgress(p);
}

int CaptureCommand(const std::string& programPath, const CaptureOptions& options) {
    // The progress line redraws in place only when standard output is a terminal.
    CaptureProgressLine line(stdout, isatty(fileno(stdout)) != 0, options.framesPerSecond);
    std::printf("Capturing the production to %s (%d x %d, %d frames per second); Ctrl-C stops.\n",
                options.path.c_str(), options.width, options.height, options.framesPerSecond);
    std::fflush(stdout);
    CaptureRun run(programPath, options);
    run.onProgress = [&line](const CaptureProgress& p) { line.Update(p); };
    const CaptureResult result = run.Run();
    // Called even after a failure, so a terminal's line is ended before the error message is
    // printed.
    line.End();
    if (result == CaptureResult::Failed) {
        std::fprintf(stderr, "CWPlayer: %s\n", run.Error().c_str());
        return 1;
    }
    std::printf("%s\n",
                CaptureSummary(options, run.Frames(), run.Times(), result == CaptureResult::Stopped)
                    .c_str());
    std::printf("%s\n", CaptureTimeSplit(run.Times()).c_str());
    std::printf("%s\n", CaptureFrameTimes(run.Stats()).c_str());
    std::fflush(stdout);
    // 130 is the usual shell code for a run ended by SIGINT (128 + 2).
    return result == CaptureResult::Stopped ? 130 : 0;
}
