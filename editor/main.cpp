// CWEditor [FILE] [options]: the timeline editor for the people who make
// productions. It runs from the player's folder, as the player does, so that
// the paths the productions use ("../data/...") mean the same.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Tooltip.H>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_window.h"
#include "editor/palette_view.h"
#include "platform/dynlib/dynlib.h"
#include "platform/run_tree/run_tree.h"
#include "platform/ui/fltk_launcher_ui.h"
#include "player/sequence/sequence.h"

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: CWEditor [FILE] [--plugins DIR] [--music MP3]\n"
    "                [--playhead POSITION] [--select TRACK:INDEX] [--choose PLUGIN]\n"
    "                [--screenshot OUT.png] [--measure-scrub FROM:TO]\n"
    "FILE: a sequence file (.cwk compiled, .cws plain) or its text form (.toml).\n"
    "--screenshot writes the window once the file is shown and ends; --measure-scrub\n"
    "scrubs the preview from FROM to TO, prints its frames per second and ends.\n";

// The parsed command line; -1 marks an option not given.
struct Arguments {
    std::string file;
    std::string plugins;
    std::string music;
    std::string screenshot;
    int32_t playhead = -1;
    int selectTrack = -1;
    int selectIndex = -1;
    int choose = -1;
    int32_t scrubFrom = -1;
    int32_t scrubTo = -1;
};

// Paths are made absolute before the program moves into its own folder, so they keep the meaning
// they had where it was started. When that fails the path is kept as given.
std::string Absolute(const std::string& path) {
    if (path.empty()) return path;
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// False asks for the usage text: on --help, an option without its value, an unknown option or a
// second file. --playhead and --choose go through atoi, so a value that is not a number gives 0.
bool Parse(int argc, char** argv, Arguments* out) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&](std::string* value) {
            if (i + 1 >= argc) return false;
            *value = argv[++i];
            return true;
        };
        std::string value;
        if (arg == "--help" || arg == "-h") {
            return false;
        } else if (arg == "--plugins") {
            if (!next(&out->plugins)) return false;
        } else if (arg == "--music") {
            if (!next(&out->music)) return false;
        } else if (arg == "--screenshot") {
            if (!next(&out->screenshot)) return false;
        } else if (arg == "--playhead") {
            if (!next(&value)) return false;
            out->playhead = std::atoi(value.c_str());
        } else if (arg == "--choose") {
            if (!next(&value)) return false;
            out->choose = std::atoi(value.c_str());
        } else if (arg == "--select") {
            if (!next(&value) ||
                std::sscanf(value.c_str(), "%d:%d", &out->selectTrack, &out->selectIndex) != 2)
                return false;
        } else if (arg == "--measure-scrub") {
            if (!next(&value) ||
                std::sscanf(value.c_str(), "%d:%d", &out->scrubFrom, &out->scrubTo) != 2)
                return false;
        } else if (!arg.empty() && arg[0] == '-') {
            return false;
        } else if (out->file.empty()) {
            out->file = arg;
        } else {
            return false;
        }
    }
    return true;
}

// Lets the window appear and settle.
void Settle(double seconds) {
    // Waits in rounds of 20 ms: 0.5 seconds is 25 rounds.
    const uint32_t rounds = static_cast<uint32_t>(seconds / 0.02);
    for (uint32_t i = 0; i < rounds; ++i) Fl::wait(0.02);
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    // Exit code 2 for bad arguments, 1 for no display or a screenshot that could not be written.
    if (!Parse(argc, argv, &args)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!FltkLauncherUi::DisplayAvailable()) {
        std::fprintf(stderr, "CWEditor: no display (set DISPLAY, or run under xvfb-run)\n");
        return 1;
    }
    const std::string program = ProgramPath();
    const fs::path folder = fs::path(program).parent_path();
    args.file = Absolute(args.file);
    args.music = Absolute(args.music);
    args.screenshot = Absolute(args.screenshot);
    args.plugins = Absolute(args.plugins);
    // From here on, relative paths resolve against the program's folder.
    run_tree::EnterProgramFolder(program);

    EditorOptions options;
    options.pluginPrefix =
        args.plugins.empty() ? run_tree::PluginDirectoryPrefix(program) : args.plugins + "/";
    options.musicFile = args.music.empty()
                            ? (folder / run_tree::kMusicFile).lexically_normal().string()
                            : args.music;
    // Only runs that end on their own, a screenshot or a scrub, use the headless message boxes.
    const bool scripted = !args.screenshot.empty() || args.scrubFrom >= 0;
    HeadlessMessageBoxes headless;
    if (scripted) {
        options.dialogs = &headless;
        // A tooltip window would stand over the pixels read back.
        Fl_Tooltip::disable();
    }

    Fl::scheme("gtk+");
    Fl_Tooltip::delay(0.6f);
    EditorWindow editor(options);
    editor.Show();
    if (!args.file.empty()) editor.Open(args.file);
    // An index the palette has no plug-in for leaves nothing chosen.
    if (args.choose >= 0) editor.Palette().Choose(args.choose);
    if (args.selectTrack >= 1) {
        TSequence* s = editor.Sequence();
        // --select counts from 1: --select 3:2 asks TrackAtStoredIndex for 1 and walks to that
        // track's second effect. An INDEX of 1 or less keeps the first effect.
        TTrack* track = s->TrackAtStoredIndex(args.selectTrack - 2);
        TEffect* e = track ? track->firstEffect : nullptr;
        for (int i = 1; e && i < args.selectIndex; ++i) e = e->next;
        // e is null when the track or the effect does not exist; then nothing is selected and no
        // click is made.
        s->selectedEffect = e;
        // As a click on it would.
        if (e && e->paintBox) {
            e->MouseDown(kMouseLeft, e->paintBox->Width() / 2, 10);
            e->MouseUp(kMouseLeft, 0, 0);
        }
        editor.SetPlayhead(editor.Playhead());
    }
    if (args.playhead >= 0) editor.SetPlayhead(args.playhead);
    // A selection made here shows like one made by a click.
    if (args.selectTrack >= 1) editor.Box().onPaintBoxMouse(nullptr, BoxMouse::Down, kMouseLeft);
    editor.RenderPreview();
    // Half a second after the window has settled, 200 preview frames are measured between the two
    // positions. The program then ends without entering the event loop.
    if (args.scrubFrom >= 0) {
        Settle(0.5);
        const int steps = 200;
        const double fps = editor.MeasureScrub(args.scrubFrom, args.scrubTo, steps);
        std::printf("preview: %d frames from %d to %d at %.1f frames per second\n", steps,
                    args.scrubFrom, args.scrubTo, fps);
        return 0;
    }
    if (!args.screenshot.empty()) {
        // The preview is rendered again once the window has settled and is given time to draw
        // before the window is read back.
        Settle(1.0);
        editor.RenderPreview();
        Settle(0.3);
        if (!editor.SaveScreenshot(args.screenshot)) {
            std::fprintf(stderr, "CWEditor: cannot write %s\n", args.screenshot.c_str());
            return 1;
        }
        return 0;
    }
    // Only interactive runs reach the event loop.
    return Fl::run();
}
