// Frame headers and the frame reader: finding, checking and copying frames
// out of the file image into the alternating frame buffers.
#pragma once

#include <cstdint>

#include "decoder_state.h"

namespace audiodec {

// Decodes a 32-bit header; false when it is not a usable frame header
// (no sync, reserved layer or frequency, free format or forbidden bit rate,
// a frame larger than a frame buffer).
bool DecodeHeader(uint32_t word, FrameHeader* out);
// The same from a parsed header.
bool HeaderFromInfo(const FrameInfo& info, FrameHeader* out);

// Reads the next frame into the other frame buffer and points the header at
// it; false at the end of the stream.
bool ReadNextFrame(DecoderState& s);

// Frame data (after the header) of the frame just read.
inline uint8_t* CurrentFrameData(DecoderState& s) {
    return s.frameBuffers[s.currentBuffer] + kHeadroom;
}

}  // namespace audiodec
