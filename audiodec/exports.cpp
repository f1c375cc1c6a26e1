// The three exported operations of the music library.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audiodec/audiodec.h"
#include "decoder_state.h"
#include "huffman.h"
#include "layer12_tables.h"
#include "layer3_tables.h"
#include "output.h"
#include "synthesis.h"

namespace audiodec {
namespace {

// All three exports read and write this one state, so the library plays a single stream at a time,
// and a new InitMpegPlayer replaces whatever stream was open.
DecoderState gState;
// Files larger than 512 MiB are refused before any memory is allocated.
constexpr long kMaxFileSize = 512L * 1024 * 1024;

// Builds every decoding table on the first successful InitMpegPlayer; later calls return at once
// because the static flag stays set.
void InitTables() {
    static bool done = false;
    if (done) return;
    InitSynthesisTables();
    InitLayer12Tables();
    InitLayer3Tables();
    InitHuffmanTables();
    done = true;
}

// Closes the file on every return from InitMpegPlayer, the early failures included.
struct FileCloser {
    FILE* f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};

}  // namespace
}  // namespace audiodec

using audiodec::FileCloser;
using audiodec::gState;

// The previous image is released before anything is checked, so a failed call leaves no stream
// loaded.
int32_t InitMpegPlayer(const char* fileName, int32_t outputRate) {
    if (gState.initialised) audiodec::ReleaseImage(gState);
    if (!fileName) return 0;
    FileCloser file{std::fopen(fileName, "rb")};
    if (!file.f) return 0;
    if (std::fseek(file.f, 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(file.f);
    // ftell gives -1 on failure, which the size < 0 test rejects.
    if (size < 0 || size > audiodec::kMaxFileSize || std::fseek(file.f, 0, SEEK_SET) != 0) return 0;
    // The kImageSlack bytes past the file are zeroed below, so bit readers that load 8 bytes ahead
    // of their position stay inside the allocation at the end of the file.
    auto* image =
        static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + audiodec::kImageSlack));
    if (!image) return 0;
    // An empty file skips fread and is accepted with only the zeroed slack as its image.
    if (size > 0 &&
        std::fread(image, 1, static_cast<size_t>(size), file.f) != static_cast<size_t>(size)) {
        std::free(image);
        return 0;
    }
    std::memset(image + size, 0, audiodec::kImageSlack);

    const audiodec::RateReduction rate = audiodec::ReductionForRate(outputRate);
    audiodec::InitTables();
    gState.image = image;
    gState.imageSize = static_cast<size_t>(size);
    gState.cursor = 0;
    gState.reduction = rate.factor;
    // 128 bytes per step at full rate, halved per reduction step: factor 1 gives 64, factor 2
    // gives 32.
    gState.advanceBytes = 128 >> rate.factor;
    gState.rateStep = rate.step;
    // -1 marks the next frame found as the first, so ReadNextFrame takes the layer and frequency
    // from it and searches without a reference header.
    gState.firstFreqIndex = -1;
    gState.firstLayer = 0;
    gState.pending = 0;
    gState.initialised = true;
    return 1;
}

// Copies from the staging buffer, asking StageNextFrame for a new frame each time pending reaches
// 0; the result is always 1, and a length of 0 or below writes nothing.
int32_t WriteSound(char* buffer, int32_t length, int32_t stereo) {
    if (!buffer) return 0;
    while (length > 0) {
        if (gState.pending == 0) gState.pending = audiodec::StageNextFrame(gState, stereo);
        const int n = gState.pending < length ? gState.pending : length;
        std::memcpy(buffer, reinterpret_cast<const char*>(gState.staging) + gState.readPos,
                    static_cast<size_t>(n));
        gState.readPos += n;
        buffer += n;
        gState.pending -= n;
        length -= n;
    }
    return 1;
}

int32_t CleanUpSound() {
    if (gState.initialised) audiodec::ReleaseImage(gState);
    gState.pending = 0;  // silence from the next call on, not the rest of a frame
    return 1;
}
