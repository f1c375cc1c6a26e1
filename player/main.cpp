// CWPlayer: the launcher; with --headless (or without a display) the same
// start-up work printed to the terminal; with --capture the whole run into a
// video file.
#include <getopt.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dynlib/dynlib.h"
#include "platform/run_tree/run_tree.h"
#include "platform/ui/fltk_launcher_ui.h"
#include "platform/ui/fltk_message_boxes.h"
#include "platform/ui/headless_launcher_ui.h"
#include "player/capture/capture_run.h"
#include "player/session/frame_stats.h"
#include "player/shell/main_form.h"

namespace {

// Exit status for every command-line mistake; UsageError returns it.
constexpr int kUsageError = 2;

struct Options {
    bool headless = false;
    bool hasDisplay = false;
    bool capture = false;
    bool captureSettings = false;  // --fps or --size given
    bool stats = false;
    CaptureOptions captureOptions;  // also names the production played
};

void PrintHelp() {
    std::printf(
        "Usage: CWPlayer [OPTION]... [SEQUENCE [MUSIC]]\n"
        "Plays a production: SEQUENCE (compiled .cwk, plain .cws or text .toml) with\n"
        "the MP3 file MUSIC; by default \"Mirador 77\" (../data beside the program's\n"
        "folder, and its music when only SEQUENCE is given).\n"
        "Without options it opens the launcher.\n"
        "\n"
        "  --headless         do the launcher's start-up work without a window and print\n"
        "                     what it would show (also what happens without a display)\n"
        "  --capture OUT.mp4  play the whole run against a virtual clock into a video\n"
        "                     file (H.264 and AAC in MP4); needs no display or sound\n"
        "                     device. Ctrl-C stops it and keeps what was written.\n"
        "  --fps N            frames per second of the capture (1 to 240, default 60)\n"
        "  --size WxH         picture size of the capture, even numbers (default 1280x960)\n"
        "  --stats            after a run, print how its frames went: their number, frame\n"
        "                     times (median, 99th percentile, worst), the frames later than\n"
        "                     the display's refresh and where the slowest were\n"
        "  --has-display      exit with status 0 when a display answers, 1 when none does\n"
        "  -h, --help         show this help and exit\n");
}

int UsageError(const std::string& text) {
    std::fprintf(stderr, "CWPlayer: %s\nTry 'CWPlayer --help' for more information.\n",
                 text.c_str());
    return kUsageError;
}

// A whole decimal number in [low, high].
bool ParseNumber(const char* text, long low, long high, int* value) {
    char* end = nullptr;
    // errno is cleared so that an out-of-range strtol result can be told apart from an earlier
    // error.
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    // Rejects empty text, trailing characters ("60fps") and values outside [low, high]; a value
    // beyond long's range sets errno.
    if (end == text || *end || errno || parsed < low || parsed > high) return false;
    *value = static_cast<int>(parsed);
    return true;
}

bool ParseSize(const char* text, int* width, int* height) {
    // Splits at the first 'x': "1280x960" gives 1280 and 960, while "12x34x5" leaves "34x5" for
    // the height, which fails.
    const char* x = std::strchr(text, 'x');
    if (!x) return false;
    const std::string w(text, x);
    // Both sides must also be even, so 1281x960 is refused.
    return ParseNumber(w.c_str(), 16, 7680, width) && ParseNumber(x + 1, 16, 4320, height) &&
           *width % 2 == 0 && *height % 2 == 0;
}

// Returns -1 to go on, else the exit code.
int ParseOptions(int argc, char** argv, Options* o) {
    // Long-only option codes start at 1000 so they cannot collide with a short option letter.
    enum { kHeadless = 1000, kCapture, kFps, kSize, kHasDisplay, kStats };
    static const option kOptions[] = {
        {"headless", no_argument, nullptr, kHeadless},
        {"capture", required_argument, nullptr, kCapture},
        {"fps", required_argument, nullptr, kFps},
        {"size", required_argument, nullptr, kSize},
        {"has-display", no_argument, nullptr, kHasDisplay},
        {"stats", no_argument, nullptr, kStats},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // the messages below say it
    for (;;) {
        // optind before the call points at the argument being parsed, so error messages quote it
        // as typed.
        const int previous = optind;
        // The leading ':' makes a missing value return ':' instead of '?', so the two mistakes get
        // different messages.
        const int c = getopt_long(argc, argv, ":h", kOptions, nullptr);
        if (c == -1) break;
        const char* given = previous < argc ? argv[previous] : "";
        switch (c) {
            case 'h':
                PrintHelp();
                return 0;
            case kHeadless:
                o->headless = true;
                break;
            case kHasDisplay:
                o->hasDisplay = true;
                break;
            case kStats:
                o->stats = true;
                break;
            case kCapture:
                // An empty value such as --capture= is refused.
                if (!*optarg) return UsageError("--capture needs a file name");
                o->capture = true;
                o->captureOptions.path = optarg;
                break;
            case kFps:
                if (!ParseNumber(optarg, 1, 240, &o->captureOptions.framesPerSecond))
                    return UsageError("--fps takes a whole number from 1 to 240, not '" +
                                      std::string(optarg) + "'");
                o->captureSettings = true;
                break;
            case kSize: {
                const std::string value = optarg;
                if (!ParseSize(optarg, &o->captureOptions.width, &o->captureOptions.height))
                    return UsageError("--size takes WIDTHxHEIGHT in even numbers from 16x16 to " +
                                      std::string("7680x4320, not '") + value + "'");
                o->captureSettings = true;
                break;
            }
            case ':':
                return UsageError(std::string(given) + " needs a value");
            default:
                return UsageError("unknown option '" + std::string(given) + "'");
        }
    }
    // At most two positional names remain, sequence first, then music.
    if (optind < argc) o->captureOptions.sequence = argv[optind++];
    if (optind < argc) o->captureOptions.music = argv[optind++];
    if (optind < argc) return UsageError("unexpected argument '" + std::string(argv[optind]) + "'");
    // Each named file is opened once and closed again, so an unreadable name fails here with
    // status 1 and the system's reason, before any window opens.
    for (const std::string* named : {&o->captureOptions.sequence, &o->captureOptions.music}) {
        if (named->empty()) continue;
        FILE* file = std::fopen(named->c_str(), "rb");
        if (!file) {
            std::fprintf(stderr, "CWPlayer: cannot open %s: %s\n", named->c_str(),
                         std::strerror(errno));
            return 1;
        }
        std::fclose(file);
    }
    // Checked only after every option has been read, so the order of --fps and --capture does not
    // matter.
    if (o->captureSettings && !o->capture) return UsageError("--fps and --size go with --capture");
    return -1;
}

// A frame is late when the time since the frame before it spans more than a
// refresh and a half: it missed at least one refresh.
std::string RunFrameTimes(const FrameStats& stats) {
    // A refresh rate of 0 or less falls back to the session's default.
    const int rate =
        stats.refreshRate > 0 ? stats.refreshRate : PlaybackSession::kDefaultRefreshRate;
    // Example: at 60 Hz a frame counts as late after 1.5 * 1000 / 60 = 25.0 ms.
    const double lateAfter = 1.5 * 1000.0 / rate;
    char meaning[128];
    std::snprintf(meaning, sizeof meaning,
                  "later than the display's refresh (%d Hz: over %.1f ms since the frame before)",
                  rate, lateAfter);
    return FrameStatsReport(stats.Summarise(lateAfter), "frames shown", meaning);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // ParseOptions returns -1 to go on, 0 after --help, and 1 or 2 on errors.
    if (const int code = ParseOptions(argc, argv, &options); code >= 0) return code;
    // Answers the display question and runs nothing else.
    if (options.hasDisplay) return FltkLauncherUi::DisplayProblem().empty() ? 0 : 1;
    // A save that meets a file-size limit fails and says so instead of ending
    // the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // The production is found from the program's folder, wherever the
    // program was started; a capture's file is named from where it was.
    for (std::string* named : {&options.captureOptions.path, &options.captureOptions.sequence,
                               &options.captureOptions.music}) {
        if (named->empty()) continue;
        std::error_code error;
        // On error the name stays as typed; lexically_normal turns "/a/b/../c.mp4" into
        // "/a/c.mp4".
        const std::filesystem::path absolute = std::filesystem::absolute(*named, error);
        if (!error) *named = absolute.lexically_normal().string();
    }
    run_tree::EnterProgramFolder(ProgramPath());

    if (options.capture) {
        // No window and no toolkit: message boxes print on standard error.
        const int code = CaptureCommand(ProgramPath(), options.captureOptions);
        std::fflush(stdout);
        std::fflush(stderr);
        // As after a run, the process ends without tearing the production down.
        std::exit(code);
    }

    bool headless = options.headless;
    if (!headless) {
        // Asked only when --headless was not given; a non-empty answer describes why no display
        // can be used.
        const std::string problem = FltkLauncherUi::DisplayProblem();
        if (!problem.empty()) {
            std::fprintf(stderr, "No display found (%s): the start-up runs headless.\n",
                         problem.c_str());
            headless = true;
        }
    }
    std::unique_ptr<LauncherUi> ui;
    FltkMessageBoxes dialogs;
    if (headless) {
        ui = std::make_unique<HeadlessLauncherUi>(true);
    } else {
        ui = std::make_unique<FltkLauncherUi>();
        // Only the windowed launcher registers the toolkit's dialogs; a headless run does not
        // register them.
        SetMessageBoxes(&dialogs);
    }
    TForm1 form(ui.get());
    form.session.SetProduction(options.captureOptions.sequence, options.captureOptions.music);
    FrameStats stats;
    if (options.stats) {
        // The run ends the program: the figures are printed on the way out.
        form.session.frameStats = &stats;
        // Prints the figures only when at least one frame was shown, then ends the process with
        // the run's code.
        form.exitProcess = [&stats](int code) {
            if (stats.Frames() > 0) std::printf("%s\n", RunFrameTimes(stats).c_str());
            std::fflush(stdout);
            std::fflush(stderr);
            std::exit(code);
        };
    }
    form.CreateWindow();
    ui->Run();
    // The launcher was closed, or the headless start-up is done: end as Exit does.
    form.Button2Click();
    return 0;
}
