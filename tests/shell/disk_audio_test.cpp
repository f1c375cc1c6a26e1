// The production's music through the real music library and SDL's disk
// audio driver, while frames run at display rate long enough for the whole
// ring of wave buffers to be refilled: the file must hold exactly the decoded
// music, from its first sample, with no gap and no repeated buffer.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "fake_devices.h"
#include "form_fixture.h"

namespace {

using Bytes = std::vector<char>;

Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The whole stream decoded by a fresh copy of the library.
Bytes Reference(const std::filesystem::path& folder, const std::string& mp3) {
    const std::filesystem::path copy = folder / "audiodec_reference.so";
    std::filesystem::copy_file(AUDIODEC_PATH, copy);
    LibraryHandle library = LoadLibraryFile(copy.string());
    auto init = reinterpret_cast<InitMpegPlayerProc>(FindExport(library, "InitMpegPlayer"));
    auto write = reinterpret_cast<WriteSoundProc>(FindExport(library, "WriteSound"));
    Bytes pcm;
    if (!init || !write || !init(mp3.c_str(), 44100)) return pcm;
    // Long enough for the whole file; the library pads with silence after it.
    Bytes buffer(32768);
    for (int i = 0; i < 400; ++i) {
        write(buffer.data(), static_cast<int32_t>(buffer.size()), 1);
        pcm.insert(pcm.end(), buffer.begin(), buffer.end());
    }
    return pcm;
}

// Index of the first non-zero sample pair.
size_t FirstSound(const Bytes& pcm) {
    size_t i = 0;
    while (i + 4 <= pcm.size() && !pcm[i] && !pcm[i + 1] && !pcm[i + 2] && !pcm[i + 3]) i += 4;
    return i;
}

class DiskAudioTest : public FormFixture {};

TEST_F(DiskAudioTest, TheDeviceGetsExactlyTheDecodedMusic) {
    const std::filesystem::path output = root_ / "disk_audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    std::filesystem::copy_file(MUSIC_FILE, root_ / "data" / "mirador.mp3");

    // 20 s of frames: well beyond the ring of 64 buffers (about 11.9 s).
    AddPlugin("good_effect.so");
    WriteSequence("good_effect.so", 0, 1250);
    TForm1& f = MakeForm(AUDIODEC_PATH);
    DisplayScript display;
    display.flipMilliseconds = 16;
    f.createDisplay = [&] { return std::make_unique<FakeDisplay>(&display); };
    f.FormActivate();
    ASSERT_EQ(ui.statusHistory.back(), "Ready.");
    f.RunDirectDraw();
    EXPECT_TRUE(boxes.entries.empty()) << Texts().front();
    EXPECT_GT(display.flips, 500);

    Bytes played = ReadAll(output);
    // The reset at the end may leave the device's last chunk silent.
    while (played.size() >= 4 && !played[played.size() - 1] && !played[played.size() - 2] &&
           !played[played.size() - 3] && !played[played.size() - 4])
        played.resize(played.size() - 4);
    const Bytes decoded = Reference(root_, (root_ / "data" / "mirador.mp3").string());
    ASSERT_GT(decoded.size(), 0u);
    // The device may play silence before the first buffer arrives; from the
    // first sound on, every byte must be the decoded music's.
    const size_t p0 = FirstSound(played);
    const size_t d0 = FirstSound(decoded);
    ASSERT_LT(p0, played.size());
    const size_t length = std::min(played.size() - p0, decoded.size() - d0);
    EXPECT_EQ(p0 - d0 < 44100 * 4, true) << "more than a second of silence before the music";
    // More music went through than the ring holds, so slots were refilled
    // (the disk driver keeps real time only roughly on a busy machine).
    EXPECT_GT(length, static_cast<size_t>(66 * 32768));
    size_t firstDifference = length;
    for (size_t i = 0; i < length; ++i)
        if (played[p0 + i] != decoded[d0 + i]) {
            firstDifference = i;
            break;
        }
    EXPECT_EQ(firstDifference, length)
        << "the played sound departs from the music at byte " << firstDifference << " (buffer "
        << firstDifference / 32768 << ")";
}

}  // namespace
