// The three exported operations of the music library.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audiodec/decoder_state.h"
#include "audiodec/huffman.h"
#include "audiodec/layer12_tables.h"
#include "audiodec/layer3_tables.h"
#include "audiodec/output.h"
#include "audiodec/synthesis.h"

#define AUDIODEC_EXPORT extern "C" __attribute__((visibility("default")))

namespace audiodec {
namespace {

DecoderState gState;
constexpr long kMaxFileSize = 512L * 1024 * 1024;

void InitTables() {
    static bool done = false;
    if (done) return;
    InitSynthesisTables();
    InitLayer12Tables();
    InitLayer3Tables();
    InitHuffmanTables();
    done = true;
}

struct FileCloser {
    FILE* f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};

}  // namespace

DecoderState& State() {
    return gState;
}

}  // namespace audiodec

using audiodec::FileCloser;
using audiodec::gState;

AUDIODEC_EXPORT int InitMpegPlayer(const char* fileName, int outputRate) {
    if (gState.initialised) audiodec::ReleaseImage(gState);
    if (!fileName) return 0;
    FileCloser file{std::fopen(fileName, "rb")};
    if (!file.f) return 0;
    if (std::fseek(file.f, 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(file.f);
    if (size < 0 || size > audiodec::kMaxFileSize || std::fseek(file.f, 0, SEEK_SET) != 0) return 0;
    auto* image =
        static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + audiodec::kImageSlack));
    if (!image) return 0;
    if (size > 0 &&
        std::fread(image, 1, static_cast<size_t>(size), file.f) != static_cast<size_t>(size)) {
        std::free(image);
        return 0;
    }
    std::memset(image + size, 0, audiodec::kImageSlack);

    int reduction;
    int32_t step;
    if (outputRate <= 11025) {
        reduction = 2;
        step = outputRate > 0 ? 722534400 / outputRate - 65536 : 0;
    } else if (outputRate <= 22050) {
        reduction = 1;
        step = 1445068800 / outputRate - 65536;
    } else {
        reduction = 0;
        step = 2 * (1445068800 / outputRate) - 65536;
    }
    audiodec::InitTables();
    gState.image = image;
    gState.imageSize = static_cast<size_t>(size);
    gState.cursor = 0;
    gState.reduction = reduction;
    gState.advanceBytes = 128 >> reduction;
    gState.rateStep = step;
    gState.firstFreqIndex = -1;
    gState.firstLayer = 0;
    gState.pending = 0;
    gState.initialised = true;
    return 1;
}

AUDIODEC_EXPORT int WriteSound(char* buffer, int length, int stereo) {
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

AUDIODEC_EXPORT int CleanUpSound() {
    if (gState.initialised) audiodec::ReleaseImage(gState);
    gState.pending = 0;  // silence from the next call on, not the rest of a frame
    return 1;
}
