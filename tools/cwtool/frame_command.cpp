// cwtool frame SEQUENCE POSITION OUT.png [--plugins DIR]
// cwtool frames SEQUENCE OUT.png [--plugins DIR] [--count N]
// Frames composed by the player's composer with the real plug-ins.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frame/frame_facts.h"
#include "platform/png/png_writer.h"
#include "player/sequence/player.h"
#include "tools/cwtool/command.h"
#include "tools/cwtool/tool_sequence.h"

namespace {

// Compose copies exactly kWidth * kHeight words out of the player's frame, and RunFrames indexes
// those pixels with kWidth as the row length, so both constants must equal the size handed to
// CreateSurfaces.
constexpr int kWidth = kFrameWidth;
constexpr int kHeight = kFrameHeight;

// One composition on fresh surfaces, so earlier frames leave no trace.
bool Compose(TSequence* sequence, int32_t position, std::vector<uint32_t>* pixels) {
    // A new TPlayer on each call gives each composition new surfaces, so each tile of a frame
    // sheet is composed without anything left over from the frame before it.
    TPlayer player;
    if (!player.CreateSurfaces(kWidth, kHeight)) return false;
    player.sequence = sequence;
    if (!player.RenderAt(position)) return false;
    // The copy treats the frame as rows of kWidth pixels with no padding between them, which is
    // the layout RunFrames relies on when it samples pixels.
    pixels->assign(player.frame->pixels, player.frame->pixels + kWidth * kHeight);
    return true;
}

bool ParsePosition(const std::string& text, int32_t* value) {
    char* end = nullptr;
    // strtol with base 10 reads the number. Empty text, trailing characters (for example "12x")
    // and values outside int32 are rejected. strtol itself skips leading spaces.
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

int Finish(const std::string& out, const std::vector<uint32_t>& pixels, int w, int h) {
    std::string error;
    if (!WritePngRgb(out, pixels.data(), w, h, &error)) {
        std::fprintf(stderr, "cwtool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// --plugins is taken out first, so it may appear anywhere. Exactly SEQUENCE, POSITION and OUT must
// remain. The exit code is 2 for bad usage and 1 when loading, composing or writing fails.
int RunFrame(const CommandArgs& given) {
    CommandArgs args = given;
    std::string plugins;
    TakeOption(args, "--plugins", &plugins);
    int32_t position = 0;
    if (args.size() != 3 || !ParsePosition(args[1], &position)) {
        std::fprintf(stderr, "usage: cwtool frame SEQUENCE POSITION OUT.png [--plugins DIR]\n");
        return 2;
    }
    ToolSequence loaded;
    if (!LoadToolSequence(args[0], plugins, &loaded)) return 1;
    std::vector<uint32_t> pixels;
    if (!Compose(loaded.sequence.get(), position, &pixels)) return 1;
    // Effects are shut down once, after the composition and before the PNG is written.
    loaded.sequence->ShutDownEffects();
    return Finish(args[2], pixels, kWidth, kHeight);
}

int RunFrames(const CommandArgs& given) {
    CommandArgs args = given;
    // The count defaults to 16 when --count is absent. It is parsed like a position and then
    // limited to 1 to 256.
    std::string plugins, countText = "16";
    TakeOption(args, "--plugins", &plugins);
    TakeOption(args, "--count", &countText);
    int32_t count = 0;
    if (args.size() != 2 || !ParsePosition(countText, &count) || count < 1 || count > 256) {
        std::fprintf(stderr, "usage: cwtool frames SEQUENCE OUT.png [--plugins DIR] [--count N]\n");
        return 2;
    }
    ToolSequence loaded;
    if (!LoadToolSequence(args[0], plugins, &loaded)) return 1;
    const int32_t s = loaded.sequence->StartPosition();
    const int32_t e = loaded.sequence->EndPosition();
    // A sheet of columns x rows frames at half size, spread from start to end.
    const int columns = count < 4 ? count : 4;
    const int rows = (count + columns - 1) / columns;
    const int tileW = kWidth / 2, tileH = kHeight / 2;
    std::vector<uint32_t> sheet(static_cast<size_t>(columns * tileW) * rows * tileH, 0);
    std::vector<uint32_t> pixels;
    for (int i = 0; i < count; ++i) {
        // The span is computed in 64 bits so that e - s cannot overflow. The positions run evenly
        // from s to e inclusive: s 0, e 3000 and count 4 give 0, 1000, 2000 and 3000. A count of 1
        // gives only s.
        const int64_t span = int64_t{e} - s;
        const int32_t position = static_cast<int32_t>(s + (count > 1 ? span * i / (count - 1) : 0));
        if (!Compose(loaded.sequence.get(), position, &pixels)) return 1;
        // Tile i sits in column i % columns and row i / columns, so tile 5 of 4 columns starts at
        // (tileW, tileH). Each tile takes every second pixel of every second row, with no
        // averaging.
        const int x0 = (i % columns) * tileW, y0 = (i / columns) * tileH;
        for (int y = 0; y < tileH; ++y)
            for (int x = 0; x < tileW; ++x)
                sheet[static_cast<size_t>(y0 + y) * columns * tileW + x0 + x] =
                    pixels[static_cast<size_t>(y * 2) * kWidth + x * 2];
        std::printf("%d: position %d\n", i, position);
    }
    loaded.sequence->ShutDownEffects();
    return Finish(args[1], sheet, columns * tileW, rows * tileH);
}

const CommandRegistration frameRegistration("frame", "SEQUENCE POSITION OUT.png [--plugins DIR]",
                                            RunFrame);
const CommandRegistration framesRegistration("frames",
                                             "SEQUENCE OUT.png [--plugins DIR] [--count N]",
                                             RunFrames);

}  // namespace
