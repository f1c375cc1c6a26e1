#include "bit_reader.h"
#include "frame_header.h"
#include "layer12_tables.h"
#include "layers.h"

namespace audiodec {

void DecodeLayer1(DecoderState& s) {
    const FrameHeader& h = s.header;
    BitReader br;
    br.Reset(CurrentFrameData(s));
    // The 16-bit CRC follows the header, and skipping it puts the reader at the allocations.
    if (h.crc) br.Skip(16);
    const int channels = h.channels;
    const int bound = h.bound;
    // Subbands from 32 >> reduction up are zeroed for rate reduction: factor 1 keeps 16 subbands.
    const int limit = 32 >> s.reduction;

    // Zeroed so that, for mono, channel 1's entries stay 0.
    int alloc[2][32] = {};
    int scale[2][32] = {};
    for (int sb = 0; sb < 32; ++sb) {
        if (sb < bound) {
            for (int ch = 0; ch < channels; ++ch) alloc[ch][sb] = static_cast<int>(br.Read(4));
        } else {
            alloc[0][sb] = alloc[1][sb] = static_cast<int>(br.Read(4));
        }
    }
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (alloc[ch][sb]) scale[ch][sb] = static_cast<int>(br.Read(6));

    alignas(16) float slots[2][12][32];
    for (int slot = 0; slot < 12; ++slot) {
        float* rows[2] = {slots[0][slot], slots[1][slot]};
        for (int sb = 0; sb < 32; ++sb) {
            if (sb < bound) {
                for (int ch = 0; ch < channels; ++ch) {
                    const int a = alloc[ch][sb];
                    float v = 0.0f;
                    if (a) {
                        // A sample takes a + 1 bits and is centred on zero. Example: a = 2 reads 3
                        // bits, 0..7, giving -3..4, times row 3 (2/7) scaled by 2^((3 - scale) /
                        // 3).
                        const int raw = static_cast<int>(br.Read(a + 1));
                        v = static_cast<float>(raw - (1 << a) + 1) *
                            gLayer12Multiplier[a + 1][scale[ch][sb]];
                    }
                    rows[ch][sb] = v;
                }
            } else {
                // From the bound up one sample is read and each channel scales it by its own scale
                // factor.
                const int a = alloc[0][sb];
                if (a) {
                    const float raw =
                        static_cast<float>(static_cast<int>(br.Read(a + 1)) - (1 << a) + 1);
                    for (int ch = 0; ch < channels; ++ch)
                        rows[ch][sb] = raw * gLayer12Multiplier[a + 1][scale[ch][sb]];
                } else {
                    rows[0][sb] = rows[1][sb] = 0.0f;
                }
            }
        }
        for (int ch = 0; ch < channels; ++ch)
            for (int sb = limit; sb < 32; ++sb) rows[ch][sb] = 0.0f;
    }
    // Mono passes no second channel; slots[1] is then left unwritten.
    OutputSlots(s, slots[0], channels == 2 ? slots[1] : nullptr, 12);
}

}  // namespace audiodec
