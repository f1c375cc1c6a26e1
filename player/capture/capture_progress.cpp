/*
 * Turns a capture's progress and results into text for the user. FormatDuration and FormatProgress
 * build single lines. CaptureProgressLine::Update throttles how often the line is written: on a
 * terminal it redraws one line in place, at most once per kRedrawInterval; otherwise it prints a
 * new line when the sequence changes or its step rises. End then closes the terminal line with the
 * newest state. The summary, time split and frame-time reports are built once after the run.
 */
#include "capture_progress.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Without a known length, a plain line every this many seconds of the run.
constexpr double kPlainLineSeconds = 10;

// Formats into a 256-byte buffer; snprintf cuts longer output short rather than overrunning it.
std::string Printf(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof(text), format, values...);
    return text;
}

}  // namespace

std::string FormatDuration(double seconds) {
    // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 along
    // with negative values.
    if (!(seconds >= 0)) seconds = 0;
    // Rounds to the nearest tenth. For example, 75.96 s gives floor(760.1) = 760 tenths, which
    // prints as 760/600 = 1, 76 % 60 = 16 and 760 % 10 = 0, so "1:16.0".
    const int64_t tenths = static_cast<int64_t>(std::floor(seconds * 10 + 0.5));
    return Printf("%lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                  static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
}

std::string FormatProgress(const CaptureProgress& p, int framesPerSecond) {
    std::string line;
    // The sequence prefix appears only when there is more than one sequence to tell apart.
    if (p.sequenceCount > 1) line += Printf("sequence %d/%d  ", p.sequence, p.sequenceCount);
    line += FormatDuration(p.position);
    if (p.length > 0) {
        // Capped at 1 so the percentage never passes 100, and floored so 99.9% still reads 99.
        const double fraction = std::min(1.0, p.position / p.length);
        line += " / " + FormatDuration(p.length) +
                Printf("  %3d%%", static_cast<int>(std::floor(fraction * 100)));
    }
    line += Printf("  %lld frames  %.0f fps", static_cast<long long>(p.frames), p.speed);
    if (p.length > 0 && p.speed > 0) {
        // Time left is the frames still to capture divided by the current capture speed, rounded
        // up to whole seconds. For example, length 60, position 30 and 60 fps leave 1800 frames;
        // at a speed of 120 fps that is 15 s, shown as "0:15 left".
        const double framesLeft = std::max(0.0, p.length - p.position) * framesPerSecond;
        const double left = std::ceil(framesLeft / p.speed);
        line += Printf("  %lld:%02lld left", static_cast<long long>(left) / 60,
                       static_cast<long long>(left) % 60);
    }
    return line;
}

CaptureProgressLine::CaptureProgressLine(std::FILE* out, bool terminal, int framesPerSecond)
    : out_(out), terminal_(terminal), framesPerSecond_(framesPerSecond) {}

void CaptureProgressLine::Update(const CaptureProgress& p) {
    // The newest state is always kept, even when it is not drawn, so End can show it.
    last_ = p;
    pending_ = true;
    if (terminal_) {
        const auto now = std::chrono::steady_clock::now();
        // shownStep_ below 0 means nothing has been drawn yet, so the first update always draws.
        // Updates skipped here leave pending_ true.
        if (shownStep_ >= 0 && now - shownAt_ < kRedrawInterval) return;
        shownAt_ = now;
        shownStep_ = 0;
        // The \r returns to the start of the line, and \033[K erases whatever remains of a longer
        // earlier line.
        std::fprintf(out_, "\r%s\033[K", FormatProgress(p, framesPerSecond_).c_str());
    } else {
        // With a known length, the step is the tenth of the sequence reached (0 to 10). Without
        // one, it is the count of whole 10-second periods.
        const int64_t step =
            p.length > 0
                ? static_cast<int64_t>(std::floor(std::min(1.0, p.position / p.length) * 10))
                : static_cast<int64_t>(std::floor(p.position / kPlainLineSeconds));
        // shownSequence_ starts at 0 while sequences count from 1, so the first update prints. A
        // new sequence prints at once, even at step 0.
        if (p.sequence == shownSequence_ && step <= shownStep_) return;
        shownSequence_ = p.sequence;
        shownStep_ = step;
        std::fprintf(out_, "%s\n", FormatProgress(p, framesPerSecond_).c_str());
    }
    pending_ = false;
    std::fflush(out_);
}

void CaptureProgressLine::End() {
    // Plain lines need no end: the summary that follows says where it stopped.
    if (!terminal_ || (shownStep_ < 0 && !pending_)) return;
    // Redraws without the throttle, so the final state shows even if the last update was skipped.
    std::fprintf(out_, "\r%s\033[K\n", FormatProgress(last_, framesPerSecond_).c_str());
    pending_ = false;
    std::fflush(out_);
}

std::string CaptureSummary(const CaptureOptions& options, int64_t frames, const CaptureTimes& times,
                           bool stopped) {
    const double seconds = static_cast<double>(frames) / options.framesPerSecond;
    const std::string what =
        Printf("%lld frames at %d fps, %d x %d", static_cast<long long>(frames),
               options.framesPerSecond, options.width, options.height);
    if (stopped)
        return "Stopped: " + options.path + " holds the first " + FormatDuration(seconds) + " (" +
               what + ").";
    std::string text = "Wrote " + options.path + ": " + FormatDuration(seconds) + " (" + what + ")";
    // For example, 60 s of video made in 30 s reads "2.0 x real time". The rate is left out when
    // no total time was measured.
    if (times.total > 0)
        text += Printf(" in %.1f s, %.1f x real time", times.total, seconds / times.total);
    return text + ".";
}

std::string CaptureTimeSplit(const CaptureTimes& t) {
    return Printf(
        "Time: start-up %.2f s, compose %.2f s, music %.2f s, scale %.2f s, encode video %.2f s, "
        "encode audio %.2f s, write %.2f s, finish %.2f s; %.2f s in all, %.2f s of processor "
        "time.",
        t.startUp, t.compose, t.music, t.file.scale, t.file.encodeVideo, t.file.encodeAudio,
        t.file.write, t.finish, t.total, t.processor);
}

std::string CaptureFrameTimes(const FrameStats& stats) {
    // The refresh period, 1000/60 ≈ 16.7 ms, is passed both to Summarise and into the report's
    // wording.
    constexpr double kRefresh = 1000.0 / 60;
    return FrameStatsReport(stats.Summarise(kRefresh), "frames composed",
                            Printf("would be late for a 60 Hz refresh (over %.1f ms)", kRefresh));
}
