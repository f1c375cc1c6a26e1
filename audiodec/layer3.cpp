// Layer III frame flow: side information, bit reservoir, then per granule
// scale factors, Huffman data, stereo, hybrid transform and synthesis.
#include "layer3.h"

#include <cstring>

#include "frame_header.h"
#include "huffman.h"
#include "layers.h"

namespace audiodec {

// The 16-bit CRC word after the header is skipped here; reading then continues at the side
// information.
void DecodeLayer3(DecoderState& s) {
    const FrameHeader& h = s.header;
    uint8_t* data = CurrentFrameData(s);
    BitReader br;
    br.Reset(data);
    if (h.crc) br.Skip(16);
    Layer3SideInfo si;
    if (!ReadSideInfo(br, h, &si)) return;

    // Bit reservoir: the last main_data_begin bytes of the previous frame's
    // data go right before this frame's main data.
    const int mdb = si.mainDataBegin;
    // mainStart sits mdb bytes before this frame's main data, in the buffer's headroom, so the
    // reservoir bytes copied there and this frame's own bytes form one run that the reader crosses
    // without a break.
    uint8_t* mainStart = data + h.sideInfoSize - mdb;
    // The two frame buffers alternate, so index currentBuffer ^ 1 is the other buffer, whose data
    // ends with the previous frame's bytes.
    const int prev = s.currentBuffer ^ 1;
    const uint8_t* prevEnd = s.frameBuffers[prev] + kHeadroom + s.bufferDataSize[prev];
    std::memmove(mainStart, prevEnd - mdb, static_cast<size_t>(mdb));
    br.Reset(mainStart);
    // maxBit is the readable length in bits counted from mainStart: reservoir bytes plus this
    // frame's bytes after the side information, for example (100 + 381) * 8 = 3848.
    const uint32_t maxBit = static_cast<uint32_t>(mdb + h.frameSize - h.sideInfoSize) * 8u;

    const int channels = h.channels;
    const int granules = h.lsf ? 1 : 2;
    const bool joint = channels == 2 && h.mode == 1;
    const bool ms = joint && (h.modeExt & 2);
    const bool intensity = joint && (h.modeExt & 1);
    // Each reduction step halves the transformed subbands: 1 gives 16, 2 gives 8.
    const int sbLimit = 32 >> s.reduction;

    alignas(16) float values[576 + 4];
    alignas(16) float xr[2][576];
    alignas(16) float hybrid[2][18][32];
    int lines[2] = {0, 0};

    for (int gr = 0; gr < granules; ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            Layer3Granule& g = si.gr[gr][ch];
            // end is where this granule's part2_3 bits stop; the next channel starts reading
            // there.
            const uint32_t end = br.pos + static_cast<uint32_t>(g.part23Length);
            // bigValues counts pairs, so anything above 288 would reach past 576 lines.
            if (end > maxBit || g.bigValues > 288) return;
            if (h.lsf)
                ReadScaleFactorsLsf(br, g, intensity && ch == 1, &s.scalefactors[ch]);
            else
                ReadScaleFactorsMpeg1(br, g, si.scfsi[ch], gr, &s.scalefactors[ch]);
            int count = 0;
            // Overrunning the granule, either in the scale factors or in the Huffman data, drops
            // the frame, except for the right channel under mid/side, which keeps what it has
            // (count 0 when the scale factors already ran past end).
            if (br.pos <= end) {
                bool overrun = false;
                count = DecodeGranuleValues(br, end, g, values, &overrun);
                if (overrun && !(ms && ch == 1)) return;
            } else if (!(ms && ch == 1)) {
                return;
            }
            // Realigning to end makes the next granule independent of how many bits were actually
            // consumed.
            br.pos = end;
            lines[ch] = Requantise(values, count, g, s.scalefactors[ch], h.bandTable, xr[ch]);
        }
        if (ms || intensity) {
            const StereoInput in{&si.gr[gr][1], &s.scalefactors[1], h.bandTable, h.lsf, ms,
                                 intensity};
            // Stereo runs over the longer of the two line counts, and both channels then share the
            // result.
            const int both = lines[0] > lines[1] ? lines[0] : lines[1];
            lines[0] = lines[1] = ProcessStereo(in, xr[0], xr[1], both);
        }
        for (int ch = 0; ch < channels; ++ch)
            HybridTransform(xr[ch], lines[ch], si.gr[gr][ch], sbLimit, s.overlap[ch], hybrid[ch]);
        OutputSlots(s, hybrid[0], channels == 2 ? hybrid[1] : nullptr, 18);
    }
}

}  // namespace audiodec
