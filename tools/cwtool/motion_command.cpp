// cwtool motion SEQUENCE [--plugins DIR] [--frames] [--every N] [--csv FILE]
// How the sequence moves on a 60 Hz display: a line per scroll effect and per
// sprite segment that moves, and a summary. With --frames every frame is
// composed as the run composes it (every N-th with --every) and its light
// checked: white flashes, the fade in, the black ending; --csv writes every
// composed frame's figures. A report: the exit code is 0 whatever it finds.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/dynlib/dynlib.h"
#include "platform/run_tree/run_tree.h"
#include "player/motion/frame_light.h"
#include "player/motion/light_checks.h"
#include "player/motion/motion_report.h"
#include "player/motion/sequence_inventory.h"
#include "tools/cwtool/command.h"
#include "tools/cwtool/tool_sequence.h"

namespace {

const char* const kUsage = "SEQUENCE [--plugins DIR] [--frames] [--every N] [--csv FILE]";

// PrintInventory reports any of these names the sequence does not use as missing. Being a set,
// they print in sorted order.
const std::set<std::string> kAllPlugins = {"dots",     "generic",  "outlines",
                                           "panorama", "rampwipe", "slidewipe",
                                           "smoothen", "sprites",  "static"};
// Blend modes 0 to 4 are each reported as used or missing.
constexpr int kBlendModes = 5;

void PrintFinding(const MotionFinding& f) {
    std::string what = f.plugin;
    // Sprite details appear only for findings with sprite above 0. The key pair printed is fromKey
    // and fromKey + 1, with both percentages.
    if (f.sprite > 0) {
        what += " sprite " + std::to_string(f.sprite) + " keys " + std::to_string(f.fromKey) + "-" +
                std::to_string(f.fromKey + 1) + " (" + std::to_string(f.fromPercent) + "%-" +
                std::to_string(f.toPercent) + "%)";
    }
    const StepRhythm& r = f.rhythm;
    std::printf(
        "track %d [%d, %d] %s %s: %.2f px/frame, step %d, pauses %d, uneven steps %d of %d, %s\n",
        f.track, f.start, f.end, what.c_str(), f.axis.c_str(), r.speed, r.usualStep, r.pauses,
        r.unevenSteps, r.moving, MotionVerdictName(r.verdict));
}

void PrintMotion(const TSequence& sequence) {
    const std::vector<MotionFinding> findings = AnalyseMotion(sequence);
    int still = 0, smooth = 0, fast = 0, judders = 0, pauses = 0, uneven = 0;
    for (const MotionFinding& f : findings) {
        switch (f.rhythm.verdict) {
            // Still findings are counted but neither printed nor added to the pause and uneven
            // totals, because continue skips the rest of the loop body.
            case MotionVerdict::Still:
                ++still;
                continue;
            case MotionVerdict::Smooth:
                ++smooth;
                break;
            case MotionVerdict::Fast:
                ++fast;
                break;
            case MotionVerdict::Judders:
                ++judders;
                break;
        }
        pauses += f.rhythm.pauses;
        uneven += f.rhythm.unevenSteps;
        PrintFinding(f);
    }
    // The moving total is smooth + fast + judders, so still findings are left out of it.
    std::printf(
        "motion: %d moving (%d smooth, %d fast, %d judder), %d still; %d pauses, %d uneven steps\n",
        smooth + fast + judders, smooth, fast, judders, still, pauses, uneven);
}

void PrintInventory(const TSequence& sequence) {
    const SequenceInventory inventory = InventoryOf(sequence);
    std::string used, missing, modes, missingModes;
    for (const std::string& p : inventory.plugins) used.append(" ").append(p);
    for (const std::string& p : kAllPlugins)
        if (!inventory.plugins.count(p)) missing.append(" ").append(p);
    for (int m = 0; m < kBlendModes; ++m) {
        // Each mode from 0 to 4 goes into exactly one of the two lists. Writing '0' + m is enough
        // for a single digit.
        std::string& list = inventory.blendModes.count(m) ? modes : missingModes;
        list.push_back(' ');
        list.push_back(static_cast<char>('0' + m));
    }
    // The "; missing:" part appears only when the missing list is not empty.
    std::printf("plug-ins:%s%s%s\n", used.c_str(),
                missing.empty() ? "" : "; missing:", missing.c_str());
    std::printf("blend modes:%s%s%s\n", modes.c_str(),
                missingModes.empty() ? "" : "; missing:", missingModes.c_str());
}

void PrintFrame(const char* what, const FrameLight& f) {
    std::printf("%s: frame %d (%u ms, position %d): %.1f%% white, luminance %.1f\n", what, f.index,
                f.milliseconds, f.position, f.whiteShare * 100, f.meanLuminance);
}

bool WriteCsv(const std::string& path, const std::vector<FrameLight>& frames) {
    // The file is opened in text mode and overwritten. A failed open returns false before anything
    // is written.
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return false;
    std::fprintf(out, "frame,milliseconds,position,white,luminance\n");
    for (const FrameLight& f : frames)
        std::fprintf(out, "%d,%u,%d,%.5f,%.3f\n", f.index, f.milliseconds, f.position, f.whiteShare,
                     f.meanLuminance);
    // Buffered write errors may only surface on close, so success depends on fclose returning 0.
    return std::fclose(out) == 0;
}

void PrintLight(TSequence* sequence, int32_t every, const std::string& csv) {
    FrameLightOptions options;
    options.every = every;
    const std::vector<FrameLight> frames = MeasureFrameLight(sequence, options);
    // The checks take the sequence's end position together with the measured frames.
    const LightChecks checks = CheckLight(frames, sequence->EndPosition());
    std::printf("frames: %d composed%s\n", checks.frames,
                every > 1 ? (", every " + std::to_string(every) + "th").c_str() : "");
    PrintFrame("first", checks.first);
    PrintFrame("last", checks.last);
    PrintFrame("whitest", checks.whitest);
    // Frames over the limit, in runs of consecutive composed frames.
    for (size_t i = 0; i < checks.whiteFrames.size();) {
        size_t j = i;
        double most = 0;
        while (j < checks.whiteFrames.size() &&
               (j == i || checks.whiteFrames[j].index - checks.whiteFrames[j - 1].index <= every)) {
            // most keeps the largest white share within the current run only.
            if (checks.whiteFrames[j].whiteShare > most) most = checks.whiteFrames[j].whiteShare;
            ++j;
        }
        std::printf("white: frames %d-%d (positions %d-%d): up to %.1f%% white\n",
                    checks.whiteFrames[i].index, checks.whiteFrames[j - 1].index,
                    checks.whiteFrames[i].position, checks.whiteFrames[j - 1].position, most * 100);
        i = j;
    }
    std::printf(
        "light: %zu frames over %.0f%% white; starts %s; fade in %s (falls by %.1f at frame %d); "
        "ends %s\n",
        checks.whiteFrames.size(), kMaxWhiteShare * 100,
        checks.FirstIsBlack() ? "black" : "not black", checks.FadesIn() ? "yes" : "no", checks.fall,
        checks.deepestFall.index, checks.LastIsBlack() ? "black" : "not black");
    // A failed CSV write only prints a warning, so the exit code stays 0.
    if (!csv.empty() && !WriteCsv(csv, frames))
        std::fprintf(stderr, "cwtool motion: cannot write %s\n", csv.c_str());
}

int RunMotion(const CommandArgs& given) {
    CommandArgs args = given;
    std::string plugins, everyText = "1", csv;
    TakeOption(args, "--plugins", &plugins);
    const bool frames = TakeFlag(args, "--frames");
    TakeOption(args, "--every", &everyText);
    TakeOption(args, "--csv", &csv);
    char* rest = nullptr;
    // The --every value must be a whole number from 1 to 100000. Trailing characters fail through
    // the check on rest.
    const long every = std::strtol(everyText.c_str(), &rest, 10);
    if (args.size() != 1 || *rest || every < 1 || every > 100000) {
        std::fprintf(stderr, "usage: cwtool motion %s\n", kUsage);
        return 2;
    }
    // Names from where the tool was started; then the player's folder, where
    // the production's "../data/..." names mean what they mean to the player.
    const std::string sequencePath = std::filesystem::absolute(args[0]).string();
    if (!plugins.empty()) plugins = std::filesystem::absolute(plugins).string();
    if (!csv.empty()) csv = std::filesystem::absolute(csv).string();
    run_tree::EnterProgramFolder(ProgramPath());
    ToolSequence loaded;
    if (!LoadToolSequence(sequencePath, plugins, &loaded)) return 1;
    PrintMotion(*loaded.sequence);
    PrintInventory(*loaded.sequence);
    // Frames are composed and measured when --frames is given, and also when --csv asks for the
    // figures.
    if (frames || !csv.empty()) PrintLight(loaded.sequence.get(), static_cast<int32_t>(every), csv);
    return 0;
}

const CommandRegistration registration("motion", kUsage, RunMotion);

}  // namespace
