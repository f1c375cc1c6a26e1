// cwtool image FILE OUT.png [--size WxH] [--flags N] [--from SEQUENCE]
// Loads a picture through the host's LoadImage, as a plug-in would, and
// writes the buffer as PNG (grey with flag 1).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "frame/frame_facts.h"
#include "platform/png/png_writer.h"
#include "platform/ui/message_box.h"
#include "player/images/image_loader.h"
#include "player/images/picture_file.h"
#include "player/sequence/block_file.h"
#include "plugin_interface/plugin_interface.h"
#include "tools/cwtool/command.h"

namespace {

// kUsage serves as both the usage message and the registered usage text, so the two never differ.
constexpr char kUsage[] = "FILE OUT.png [--size WxH] [--flags N] [--from SEQUENCE]";
// Used when the picture's own size cannot be found; LoadImage then reports.
constexpr int32_t kFallbackWidth = kFrameWidth;
constexpr int32_t kFallbackHeight = kFrameHeight;

// Accepts a whole decimal number within low to high inclusive. Empty text or trailing characters
// fail.
bool ParseInt(const std::string& text, long low, long high, int32_t* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || parsed < low || parsed > high) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

// The text is split at the first x or X. "640x480" gives 640 and 480. "640" and "x480" fail, the
// latter because the width text is empty.
bool ParseSize(const std::string& text, int32_t* width, int32_t* height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    return ParseInt(text.substr(0, x), 1, kMaxPictureSide, width) &&
           ParseInt(text.substr(x + 1), 1, kMaxPictureSide, height);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "cwtool image: %s\n", message.c_str());
    return 1;
}

int RunImage(const CommandArgs& given) {
    CommandArgs args = given;
    std::string sizeText, flagsText, sequencePath;
    // The options are removed before the argument count is checked, so they may appear in any
    // order around FILE and OUT.
    const bool hasSize = TakeOption(args, "--size", &sizeText);
    const bool hasFlags = TakeOption(args, "--flags", &flagsText);
    const bool hasSequence = TakeOption(args, "--from", &sequencePath);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: cwtool image %s\n", kUsage);
        return 2;
    }
    const std::string& picture = args[0];
    const std::string& output = args[1];

    // Flags default to LOAD_IMAGE_SCALE unless --flags supplies a value from 0 to 7.
    int32_t width = 0, height = 0, flags = LOAD_IMAGE_SCALE;
    if (hasSize && !ParseSize(sizeText, &width, &height))
        return Fail("--size wants WxH, each 1 to 16384: " + sizeText);
    if (hasFlags && !ParseInt(flagsText, 0, 7, &flags))
        return Fail("--flags wants a number 0 to 7: " + flagsText);

    // The block file is declared outside the if so it stays alive while LoadImage runs.
    // SetCurrentPictureSource points at it, and that pointer is cleared before the file goes out
    // of scope.
    TBlockFile sequence;
    if (hasSequence) {
        if (!sequence.OpenRead(sequencePath.c_str()))
            return Fail("cannot open sequence file " + sequencePath);
        // A directory read only in part brings a warning. Loading still goes on with the blocks
        // that were read.
        if (!sequence.ReadDirectory())
            std::fprintf(stderr, "cwtool image: %s: unknown block kind, directory read in part\n",
                         sequencePath.c_str());
        SetCurrentPictureSource(&sequence);
    }

    // Without --size, the picture is decoded once just to learn its size. If that fails, the frame
    // size is used, so that LoadImage's own failure is what gets reported.
    if (!hasSize) {
        // The picture's own size, found quietly; a failure is left to
        // LoadImage to report as a plug-in would see it.
        RecordingMessageBoxes quiet;
        ScopedMessageBoxes scope(&quiet);
        DecodedImage probe;
        if (DecodePicture(picture.c_str(), &probe) == LOAD_IMAGE_OK) {
            width = probe.width;
            height = probe.height;
        } else {
            width = kFallbackWidth;
            height = kFallbackHeight;
        }
    }

    // Both sides are at least 1 here. Multiplying in size_t keeps a 16384 by 16384 count from
    // overflowing int32.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto buffer = std::make_unique<uint32_t[]>(count);
    const int32_t result = LoadImage(buffer.get(), width, height, picture.c_str(), flags);
    // The picture source is cleared right after LoadImage, before any return, so no pointer to the
    // local block file remains set.
    SetCurrentPictureSource(nullptr);
    if (result != LOAD_IMAGE_OK)
        return Fail(picture + ": LoadImage returned " + std::to_string(result) +
                    (result == LOAD_IMAGE_NOT_OPENED ? " (file not opened)" : " (not decoded)"));

    std::string error;
    // With the grey flag, the writer is handed the same uint32 buffer viewed as bytes, together
    // with the same width and height.
    const bool written = (flags & LOAD_IMAGE_GREY)
                             ? WritePngGrey(output, reinterpret_cast<const uint8_t*>(buffer.get()),
                                            width, height, &error)
                             : WritePngRgb(output, buffer.get(), width, height, &error);
    if (!written) return Fail(error);
    // The summary line goes to stdout only after the PNG was written.
    std::printf("%s: %dx%d, flags %d -> %s\n", picture.c_str(), width, height, flags,
                output.c_str());
    return 0;
}

const CommandRegistration kImageCommand("image", kUsage, RunImage);

}  // namespace
