// The capture run over a small production in an installed layout: the real
// "static" plug-in showing a picture, the real music library and music.
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>

#include "player/capture/capture_run.h"
#include "player/sequence/text/sequence_text.h"
#include "plugins/static/static_settings.h"
#include "run_tree_fixture.h"
#include "tests/plugins/test_pictures.h"
#include "video_probe.h"

namespace {

namespace fs = std::filesystem;

// Four colour quarters framed in white, 320 x 240.
std::vector<uint32_t> Picture() {
    // The 320 x 240 picture is scaled by 4 in each direction to fill the 1280 x 960 frame, which
    // the first-frame check relies on.
    std::vector<uint32_t> p(320 * 240);
    static const uint32_t kColours[4] = {0xC02020, 0x20A040, 0x3040D0, 0xE0C060};
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool edge = x == 0 || y == 0 || x == 319 || y == 239;
            // The index (x >= 160) + 2 * (y >= 120) gives 0 for top left, 1 for top right, 2 for
            // bottom left and 3 for bottom right. Every pixel on the outer border is white
            // instead.
            p[y * 320 + x] = edge ? 0xFFFFFF : kColours[(x >= 160) + 2 * (y >= 120)];
        }
    return p;
}

// Frames a run shows for a sequence [start, end] at rate 0.0625: the loop
// renders until the position reaches the end, that last one included.
int64_t FramesOfRun(int32_t start, int32_t end, int fps) {
    // Take [0, 20] at 60 fps. The 20th pass has elapsed 333 ms, and 333 * 0.0625 = 20.8 truncates
    // to 20, which reaches the end, so 21 is returned. In the same way, [0, 95] gives 93 frames,
    // [0, 40] gives 40 and [0, 30] gives 30.
    int64_t n = 0;
    for (;;) {
        // Both the integer division and the casts truncate, just as the expected counts above
        // assume.
        const uint32_t elapsed = static_cast<uint32_t>(n * 1000 / fps);
        const int32_t position = static_cast<int32_t>(elapsed * 0.0625 + start);
        ++n;
        if (position >= end) return n;
    }
}

std::vector<char> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The music as the library decodes it, through a copy of its own.
std::vector<int16_t> Music(const fs::path& folder, size_t sampleFrames) {
    // A separate copy of the file gives a decoder with no history, apart from the one the capture
    // run loaded.
    const fs::path copy = folder / "audiodec_reference.so";
    fs::copy_file(AUDIODEC_PATH, copy, fs::copy_options::overwrite_existing);
    LibraryHandle library = LoadLibraryFile(copy.string());
    auto init = reinterpret_cast<InitMpegPlayerProc>(FindExport(library, "InitMpegPlayer"));
    auto write = reinterpret_cast<WriteSoundProc>(FindExport(library, "WriteSound"));
    std::vector<int16_t> pcm;
    // On any failure the result is empty, and the caller's ASSERT_GT on the compared length then
    // fails.
    if (!init || !write || !init(MUSIC_FILE, 44100)) return pcm;
    std::vector<int16_t> buffer(16384);
    while (pcm.size() < sampleFrames * 2) {
        // Each call asks for 32768 bytes, which is 16384 samples or 8192 stereo frames. The last
        // block overshoots and is trimmed below to exactly sampleFrames interleaved pairs.
        write(reinterpret_cast<char*>(buffer.data()), 32768, 1);
        pcm.insert(pcm.end(), buffer.begin(), buffer.end());
    }
    pcm.resize(sampleFrames * 2);
    return pcm;
}

class CaptureTest : public RunTreeFixture {
protected:
    // The real static plug-in is linked into the run tree, the picture is written as a BMP, and
    // the music goes in under the bundled name mirador.mp3.
    void SetUp() override {
        RunTreeFixture::SetUp();
        fs::create_symlink(std::string(PLUGIN_DIR) + "static.so", root_ / "plugins" / "static.so");
        fs::copy_file(WriteBmp("capture_picture.bmp", 320, 240, Picture()),
                      root_ / "data" / "picture.bmp");
        fs::copy_file(MUSIC_FILE, root_ / "data" / "mirador.mp3");
    }

    // data/NAME: the picture through "static" over [start, end].
    void WriteProduction(const std::string& name, int32_t start, int32_t end) {
        TPluginManager manager;
        manager.Scan((root_ / "plugins").string() + "/", nullptr);
        // Exactly one plug-in must be found, so that index 0 is "static".
        ASSERT_EQ(manager.count, 1);
        TSequence sequence;
        for (int i = 0; i < 4; ++i) sequence.AppendTrack();
        auto* effect = new TEffect(sequence.firstTrack);
        effect->BindPlugin(&manager, 0);
        auto* settings = reinterpret_cast<StaticSettings*>(effect->settings);
        std::strcpy(settings->pictureFile, "../data/picture.bmp");
        settings->usePicture = 1;
        effect->start = start;
        effect->end = end;
        effect->InsertAfter(nullptr);
        // The sequence has four tracks, with the one effect on the first. Its start and end are
        // sequence positions, which FramesOfRun turns into frame counts.
        ASSERT_EQ(sequence.Save((root_ / "data" / name).c_str()), 1);
    }

    // Every run starts with a cleared progress list. setUp is called after onProgress is
    // installed, so a test can replace the callback. Once Run returns, the run's state is copied
    // into the fields below before the CaptureRun is destroyed.
    CaptureResult Capture(const fs::path& out, std::function<void(CaptureRun&)> setUp = nullptr,
                          const std::string& soundLibrary = AUDIODEC_PATH) {
        CaptureOptions options;
        options.path = out.string();
        CaptureRun run((root_ / "player" / "CWPlayer").string(), options);
        run.soundLibraryName = soundLibrary;
        for (const std::string& extra : extraSequences)
            run.Session().AddSequenceFile(extra.c_str());
        progress.clear();
        run.onProgress = [&](const CaptureProgress& p) { progress.push_back(p); };
        if (setUp) setUp(run);
        const CaptureResult result = run.Run();
        frames = run.Frames();
        error = run.Error();
        sequenceCount = run.Session().sequenceCount;
        soundOpen = run.Session().sound.soundOpen;
        return result;
    }

    std::vector<std::string> extraSequences;
    std::vector<CaptureProgress> progress;
    int64_t frames = 0;
    std::string error;
    int32_t sequenceCount = 0;  // the session's, after the run
    // This starts at -1, so reading a 0 after a run shows that the session really reported the
    // sound as closed.
    int32_t soundOpen = -1;
};

// A [0, 95] production runs 93 frames, which is 1.55 s.
TEST_F(CaptureTest, CapturesTheRunWithItsMusicTheSameEveryTime) {
    WriteProduction("rot.cwk", 0, 95);
    const fs::path out = root_ / "out.mp4";
    ASSERT_EQ(Capture(out), CaptureResult::Complete) << error;
    EXPECT_TRUE(boxes.entries.empty()) << Texts()[0];
    const int64_t expected = FramesOfRun(0, 95, 60);
    EXPECT_EQ(frames, expected);
    // The file is written under a .part name while the capture runs, as the error cases show, and
    // nothing may be left under that name once the run completes.
    EXPECT_FALSE(fs::exists(out.string() + ".part"));
    EXPECT_EQ(soundOpen, 0);

    const ProbedFile probe = ProbeVideoFile(out.string());
    ASSERT_EQ(probe.error, "");
    EXPECT_EQ(probe.tracks, 2);
    EXPECT_EQ(probe.video.codec, "h264");
    EXPECT_EQ(probe.video.width, 1280);
    EXPECT_EQ(probe.video.height, 960);
    EXPECT_EQ(probe.video.decoded, expected);
    const double seconds = static_cast<double>(expected) / 60;
    EXPECT_NEAR(probe.video.duration, seconds, 1e-6);
    EXPECT_EQ(probe.audio.codec, "aac");
    EXPECT_EQ(probe.audio.sampleRate, 44100);
    EXPECT_EQ(probe.audio.channels, 2);
    // The sound may differ from the pictures by up to one AAC frame of 1024 samples.
    EXPECT_NEAR(probe.audio.duration, seconds, 1024.0 / 44100);

    // The first frame: the picture, each pixel a 4 x 4 block.
    const std::vector<uint32_t> picture = Picture();
    ASSERT_EQ(probe.firstPicture.size(), 1280u * 960u);
    int worst = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) {
            const uint32_t got = probe.firstPicture[y * 1280 + x];
            const uint32_t want = picture[(y / 4) * 320 + x / 4];
            // Each of the three 8-bit colour channels is compared separately, and the worst
            // difference of up to 24 is allowed for encoding loss.
            for (int s = 0; s < 24; s += 8)
                worst = std::max(worst, std::abs(static_cast<int>(got >> s & 0xFF) -
                                                 static_cast<int>(want >> s & 0xFF)));
        }
    EXPECT_LE(worst, 24);

    // The sound track is the music from its first sample, in step with the
    // pictures: it follows the decoded music closely.
    const std::vector<int16_t> music = Music(root_, static_cast<size_t>(seconds * 44100));
    const size_t n = std::min(music.size(), probe.sound.size());
    ASSERT_GT(n, 44100u);
    // The normalised correlation ignores loudness. A value over 0.95 needs the same waveform at
    // the same offset, so a track that starts late or drifts would fail.
    double dot = 0, musicEnergy = 0, soundEnergy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double m = music[i] / 32768.0, s = probe.sound[i];
        dot += m * s;
        musicEnergy += m * m;
        soundEnergy += s * s;
    }
    ASSERT_GT(musicEnergy, 0);
    EXPECT_GT(dot / std::sqrt(musicEnergy * soundEnergy), 0.95);

    // The progress came after every frame and ended at the end.
    ASSERT_EQ(static_cast<int64_t>(progress.size()), expected);
    EXPECT_EQ(progress.back().frames, expected);
    EXPECT_EQ(progress.back().sequenceCount, 1);
    // 95 / 0.0625 is 1520 ms, so the length is 1.52 s.
    EXPECT_NEAR(progress.back().length, 95 / 0.0625 / 1000, 1e-9);

    // Once more, in a new session with a fresh copy of the music library (its
    // decoder keeps the history of an earlier stream): the same streams and
    // the same file.
    const fs::path fresh = root_ / "player" / "audiodec_again.so";
    fs::copy_file(AUDIODEC_PATH, fresh);
    const fs::path again = root_ / "again.mp4";
    ASSERT_EQ(Capture(again, nullptr, fresh.string()), CaptureResult::Complete) << error;
    const ProbedFile second = ProbeVideoFile(again.string());
    // Identical packets, and then identical bytes, show that the output depends only on the
    // production, not on the wall clock or an earlier session.
    EXPECT_TRUE(second.video.packets == probe.video.packets);
    EXPECT_TRUE(second.audio.packets == probe.audio.packets);
    EXPECT_TRUE(Bytes(again) == Bytes(out));
}

TEST_F(CaptureTest, AGivenTextProductionAndMusicAreCapturedInPlaceOfTheBundledOne) {
    // A text beside its picture, and music of another name, outside the run
    // tree; the bundled production does not exist.
    const fs::path piece = root_ / "piece";
    fs::create_directories(piece);
    fs::copy_file(root_ / "data" / "picture.bmp", piece / "tile.bmp");
    fs::copy_file(MUSIC_FILE, piece / "song.mp3");
    // With the bundled music gone, any sound in the file must come from song.mp3.
    fs::remove(root_ / "data" / "mirador.mp3");
    {
        TPluginManager manager;
        manager.Scan((root_ / "plugins").string() + "/", nullptr);
        ASSERT_EQ(manager.count, 1);
        TSequence sequence;
        for (int i = 0; i < 4; ++i) sequence.AppendTrack();
        auto* effect = new TEffect(sequence.firstTrack);
        effect->BindPlugin(&manager, 0);
        auto* settings = reinterpret_cast<StaticSettings*>(effect->settings);
        std::strcpy(settings->pictureFile, "tile.bmp");
        settings->usePicture = 1;
        effect->start = 0;
        effect->end = 40;
        effect->InsertAfter(nullptr);
        std::ofstream(piece / "piece.toml") << WriteSequenceText(sequence, {{"tile.bmp", "", 0}});
    }
    const fs::path out = root_ / "piece.mp4";
    ASSERT_EQ(Capture(out,
                      [&](CaptureRun& run) {
                          run.Session().SetProduction((piece / "piece.toml").string(),
                                                      (piece / "song.mp3").string());
                      }),
              CaptureResult::Complete)
        << error;
    EXPECT_TRUE(boxes.entries.empty()) << Texts()[0];
    // [0, 40] gives 40 frames.
    EXPECT_EQ(frames, FramesOfRun(0, 40, 60));
    const ProbedFile probe = ProbeVideoFile(out.string());
    ASSERT_EQ(probe.error, "");
    EXPECT_EQ(probe.video.decoded, frames);
    // The picture came from beside the text, and the music was heard.
    ASSERT_EQ(probe.firstPicture.size(), 1280u * 960u);
    const std::vector<uint32_t> picture = Picture();
    // One point is taken in each colour quarter, and only the low byte of each is compared.
    for (const auto& [x, y] : {std::pair{10, 10}, {1000, 100}, {100, 900}, {1200, 900}})
        EXPECT_NEAR(probe.firstPicture[y * 1280 + x] & 0xFF, picture[(y / 4) * 320 + x / 4] & 0xFF,
                    24)
            << x << "," << y;
    double energy = 0;
    for (float sample : probe.sound) energy += sample * sample;
    // Energy above 1.0 over the float samples means the music really sounded, rather than silence.
    EXPECT_GT(energy, 1.0);

    // A text with a mistake names the file, line and field, and nothing plays.
    std::ofstream(piece / "piece.toml", std::ios::app) << "\nrate = \"fast\"\n";
    EXPECT_EQ(Capture(root_ / "bad.mp4",
                      [&](CaptureRun& run) {
                          run.Session().SetProduction((piece / "piece.toml").string(), "");
                      }),
              CaptureResult::Failed);
    ASSERT_FALSE(Texts().empty());
    EXPECT_NE(Texts()[0].find((piece / "piece.toml").string() + ":"), std::string::npos)
        << Texts()[0];
}

TEST_F(CaptureTest, TheSequencesAfterTheFirstArePlayedInTheSameFile) {
    WriteProduction("rot.cwk", 0, 20);
    WriteProduction("two.cwk", 0, 30);
    extraSequences = {"../data/two.cwk"};
    ASSERT_EQ(Capture(root_ / "out.mp4"), CaptureResult::Complete) << error;
    // The two sequences run 21 + 30 frames, which is 51.
    const int64_t expected = FramesOfRun(0, 20, 60) + FramesOfRun(0, 30, 60);
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(ProbeVideoFile((root_ / "out.mp4").string()).video.decoded, expected);
    EXPECT_EQ(progress.back().sequence, 2);
    EXPECT_EQ(progress.back().sequenceCount, 2);
    // The position counts from the start of the current sequence, so the 30 frames of the second
    // one give 0.5 s.
    EXPECT_EQ(progress.back().position, static_cast<double>(FramesOfRun(0, 30, 60)) / 60);
}

// One stop calls Stop and the other raises SIGINT. Both fire from inside the progress callback of
// the 10th frame.
TEST_F(CaptureTest, AStopOrCtrlCKeepsWhatWasWrittenAsAPlayableFile) {
    WriteProduction("rot.cwk", 0, 95);
    WriteProduction("two.cwk", 0, 95);
    const std::vector<std::function<void(CaptureRun&)>> stops = {
        [](CaptureRun& run) { run.Stop(); },
        [](CaptureRun&) { std::raise(SIGINT); },
    };
    for (size_t i = 0; i < stops.size(); ++i) {
        extraSequences = {"../data/two.cwk"};
        const fs::path out = root_ / ("stopped" + std::to_string(i) + ".mp4");
        const auto stop = stops[i];
        const CaptureResult result = Capture(out, [&](CaptureRun& run) {
            // This replaces the callback that Capture installed but still records progress. stop
            // is captured by value so that each iteration uses its own.
            run.onProgress = [&, stop](const CaptureProgress& p) {
                progress.push_back(p);
                if (p.frames == 10) stop(run);
            };
        });
        ASSERT_EQ(result, CaptureResult::Stopped) << i << " " << error;
        // The frame being made when the stop came is the last one.
        EXPECT_EQ(frames, 11) << i;
        EXPECT_EQ(progress.back().sequence, 1) << i;
        // The session knew of two sequences, yet the last progress is from the first, so the
        // second never started.
        EXPECT_EQ(sequenceCount, 2) << i;
        EXPECT_EQ(soundOpen, 0) << i;
        const ProbedFile probe = ProbeVideoFile(out.string());
        EXPECT_EQ(probe.error, "") << i;
        EXPECT_EQ(probe.video.decoded, 11) << i;
        // The sound ends with the 11 pictures, within one AAC frame.
        EXPECT_NEAR(probe.audio.duration, 11.0 / 60, 1024.0 / 44100) << i;
        EXPECT_FALSE(fs::exists(out.string() + ".part")) << i;
    }
    // Ctrl-C is the program's own again.
    struct sigaction now = {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(CaptureTest, FailuresSayWhyAndLeaveNoFile) {
    struct Case {
        std::string name;
        bool production;
        std::string output;
        std::string soundLibrary;
        std::string error;
        std::vector<std::string> boxes;
    };
    const std::string player = (root_ / "player").string();
    const std::vector<Case> cases = {
        {"unwritable",
         true,
         "missing/out.mp4",
         AUDIODEC_PATH,
         "Could not write " + (root_ / "missing/out.mp4.part").string() +
             ": No such file or directory",
         {}},
        {"no music library",
         true,
         "out.mp4",
         player + "/none.so",
         "The production could not be started.",
         {"Mirador 77: Could not load MP3 Playback DLL (" + player + "/none.so)."}},
        {"nothing to play",
         false,
         "out.mp4",
         AUDIODEC_PATH,
         "Nothing to capture: the production shows no frame.",
         {"Mirador 77: Could not open the sequence file ../data/rot.cwk (" +
          (root_ / "data/rot.cwk").string() + ": No such file or directory)."}},
    };
    for (const Case& c : cases) {
        // Removing the file on every pass stops a production left by one case from leaking into
        // the next.
        fs::remove(root_ / "data" / "rot.cwk");
        if (c.production) WriteProduction("rot.cwk", 0, 20);
        boxes.entries.clear();
        EXPECT_EQ(Capture(root_ / c.output, nullptr, c.soundLibrary), CaptureResult::Failed)
            << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(Texts(), c.boxes) << c.name;
        EXPECT_FALSE(fs::exists(root_ / c.output)) << c.name;
        EXPECT_FALSE(fs::exists(root_ / (c.output + ".part"))) << c.name;
    }
}

// [0, 950] would run far past 64 KiB of output.
TEST_F(CaptureTest, AFileThatCannotGrowEndsTheRunAndIsRemoved) {
    WriteProduction("rot.cwk", 0, 950);
    const fs::path out = root_ / "out.mp4";
    // Files of this process may not grow past 64 KiB for a while.
    rlimit old = {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    // With SIGXFSZ ignored, a write beyond the size limit fails with EFBIG ("File too large")
    // instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const CaptureResult result = Capture(out);
    // The limit and the handler are restored straight after the run, so that nothing the test does
    // afterwards is limited.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, CaptureResult::Failed);
    EXPECT_EQ(error, "Could not write " + out.string() + ".part: File too large");
    // The run ended early, on the write failure.
    EXPECT_LT(frames, FramesOfRun(0, 950, 60));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out.string() + ".part"));
    EXPECT_EQ(soundOpen, 0);
}

}  // namespace
