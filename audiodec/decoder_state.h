// Process-wide state of the music library: file image, frame record, frame
// buffers, staging buffer and the decoders' history.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audiodec/audiodec.h"
#include "audiodec/stream_scan.h"

namespace audiodec {

constexpr int kHeadroom = 512;
// Room past the frame data so that any read of a damaged frame stays inside.
constexpr int kFrameBufferSize = kHeadroom + 8192;
constexpr int kStagingBytes = 9216;
constexpr int kImageSlack = 1024;

struct FrameHeader {
    FrameInfo info;  // as parsed; its stream is the file's
    int lsf = 0;
    int mpeg25 = 0;
    int layer = 0;
    int bitrateIndex = 0;
    int freqIndex = 0;   // 0..6 into 44100 48000 32000 22050 24000 16000 11025
    int bandTable = 0;   // Layer III band tables: freqIndex, or 7 for 8000 Hz
    int sampleRate = 0;  // the header's own rate (for MPEG-2.5 8000, 11025 or 12000)
    int crc = 0;
    int padding = 0;
    int mode = 0;
    int modeExt = 0;
    int channels = 0;
    int bound = 0;
    int l2Table = 0;
    int l2Limit = 0;
    int frameSize = 0;  // bytes after the 4-byte header
    int sideInfoSize = 0;
};

struct Layer3Granule {
    int part23Length;
    int bigValues;
    int globalGain;
    int scalefacCompress;
    int windowSwitching;
    int blockType;
    int mixed;
    int tableSelect[3];
    int subblockGain[3];
    int region1Start;  // lines
    int region2Start;  // lines
    int preflag;
    int scalefacScale;
    int count1Table;
};

struct Layer3SideInfo {
    int mainDataBegin;
    int scfsi[2];
    Layer3Granule gr[2][2];
};

struct ScaleFactors {
    uint8_t l[23];
    uint8_t s[13][3];
    // LSF: the bit width each band was read with (its group's slen), which
    // sets the illegal intensity position of the band.
    uint8_t lSlen[23];
    uint8_t sSlen[13];
};

struct DecoderState {
    // File image.
    uint8_t* image = nullptr;
    size_t imageSize = 0;  // file bytes, without the slack
    size_t cursor = 0;
    bool initialised = false;

    // Frame record.
    FrameHeader header;
    int firstLayer = 0;
    int firstFreqIndex = -1;
    int reduction = 0;
    int advanceBytes = 128;
    int32_t rateStep = 0;
    int ratePhase = 0;

    // Frame buffers (bit reservoir).
    alignas(16) uint8_t frameBuffers[2][kFrameBufferSize] = {};
    int currentBuffer = 0;
    int bufferDataSize[2] = {0, 0};  // frame data bytes held by each buffer

    // Staging.
    alignas(16) int16_t staging[kStagingBytes / 2] = {};
    int fillBytes = 0;
    int readPos = 0;
    int pending = 0;

    // Layer III history.
    ScaleFactors scalefactors[2];
    alignas(16) float overlap[2][32][18] = {};

    // Synthesis history: the V vectors of past slots, newest at synthPos.
    // The ring has room for a whole frame's slots beyond the 16 in use, so
    // that a batch can be transformed before it is windowed.
    static constexpr int kRingSize = 64;
    alignas(16) float synthRing[2][kRingSize][64] = {};
    int synthPos = 0;

    // Channel count of the last frame decoded (0 before the first).
    int lastChannels = 0;
};

}  // namespace audiodec
